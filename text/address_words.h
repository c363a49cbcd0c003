#pragma once

#include <string>

#include "gateway/address_checks.h"
#include "text/text_catalog.h"

namespace velkorin {

// An address finding in words, once for every front end: the window lists them before it asks
// whether to write anyway, the command line warns with them and puts them in its JSON.
std::string DescribeAddressFinding(const AddressFinding& finding, Language language);

}  // namespace velkorin
