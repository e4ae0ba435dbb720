// The setup wizard's translated texts (group "KiroWizardForm").
#pragma once

#include "PageTexts.h"

namespace quorvel::wizardtext {

inline std::string Kw(std::string_view key, const std::string& def) {
    return pagetext::Tr(key, "KiroWizardForm", def);
}

}  // namespace quorvel::wizardtext
