// Whether a text's "%{n}" language tokens are replaced when it is shown.
#pragma once

namespace CalUI {

// A skin's own texts name language strings by token; a text from outside the
// program (a service's names and messages) is shown as it is, so that it can
// never pull in another text.
enum class LanguageTokens
{
    Replaced,
    Kept,
};

}  // namespace CalUI
