#pragma once

#include <span>

// The translated texts of one language, kept as constant data in one file per
// language (texts_hi.cpp, texts_mr.cpp). AppLocalizations and translateUiText
// read them; nothing else should.
namespace l10n {

struct TextPair {
    const char16_t* en;    // the English text, exactly as views pass it
    const char16_t* text;  // the same text in this language
};

struct LanguageTexts {
    const char16_t* code;                // "hi", "mr"
    std::span<const TextPair> messages;  // AppLocalizations messages
    std::span<const TextPair> extra;     // whole texts for translateUiText
    std::span<const TextPair> prefixes;  // leading parts for translateUiText
    std::span<const TextPair> patterns;  // texts with one "{}" value
    // The counted sync messages; "{}" stands for the number.
    const char16_t* pendingChanges;
    const char16_t* offlinePendingChanges;
    const char16_t* unreachablePendingChanges;
    const char16_t* changesSynced;
};

// The English texts of every message, in catalogue order (texts_en.cpp).
std::span<const char16_t* const> messageCatalogue();

const LanguageTexts& hindiTexts();
const LanguageTexts& marathiTexts();

}  // namespace l10n
