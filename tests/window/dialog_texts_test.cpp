#include <gtest/gtest.h>

#include "text/text_catalog.h"
#include "window/dialog_templates.h"

namespace velkorin {
namespace {

// The templates name their texts by catalog id, so each has both languages by construction.
// What is left to hold: every caption, label, note, group and button has a text in each
// language, and no control that holds a value starts with one.
TEST(DialogTexts, EveryCaptionedControlHasItsTextAndNoValueControlHasOne) {
  for (const DialogTemplate* t : {&ConfigDialogTemplate(), &AboutDialogTemplate()}) {
    for (const DialogItem& item : t->items) {
      SCOPED_TRACE(item.id);
      const bool captioned = item.kind == ItemKind::Label || item.kind == ItemKind::Note ||
                             item.kind == ItemKind::GroupBox ||
                             item.kind == ItemKind::PushButton ||
                             item.kind == ItemKind::DefaultPushButton;
      EXPECT_EQ(item.text.has_value(), captioned);
      for (Language language : {Language::Korean, Language::English})
        EXPECT_EQ(ItemText(item, language).empty(), !captioned);
    }
  }
  EXPECT_EQ(ItemText(ConfigDialogTemplate().items[0], Language::Korean), "설정정보 쓰기");
}

}  // namespace
}  // namespace velkorin
