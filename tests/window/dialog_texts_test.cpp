#include <gtest/gtest.h>

#include "text/text_catalog.h"
#include "window/dialog_templates.h"

namespace velkorin {
namespace {

// Every text the two windows are built with has its English in the catalog; a text added to a
// template without one would stay Korean in the English window.
TEST(DialogTexts, EveryTemplateTextIsInTheCatalog) {
  auto has = [](std::string_view korean) {
    for (const CatalogEntry& e : TextCatalog())
      if (e.korean == korean)
        return true;
    return false;
  };
  for (const DialogTemplate* t : {&ConfigDialogTemplate(), &AboutDialogTemplate()}) {
    EXPECT_TRUE(has(t->caption)) << t->caption;
    for (const DialogItem& item : t->items) {
      if (!item.text.empty()) {
        EXPECT_TRUE(has(item.text)) << item.text;
      }
    }
  }
  EXPECT_TRUE(has(kAboutItemText));
  EXPECT_TRUE(has(kFindGatewayItemText));
}

}  // namespace
}  // namespace velkorin
