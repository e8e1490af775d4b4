// The localized lines a real desktop entry carries: a name and a comment in dozens of languages.
#pragma once

#include <QByteArray>

inline QByteArray fullSetOfTranslations() {
    QByteArray out;
    for (const char* lang :
         {"af", "ar", "be", "bg", "ca", "cs", "da", "de",    "el",   "en_GB", "eo", "es",
          "et", "eu", "fa", "fi", "fr", "ga", "gl", "he",    "hr",   "hu",    "id", "it",
          "ja", "kk", "ko", "lt", "lv", "nb", "nl", "pl",    "pt",   "pt_BR", "ro", "ru",
          "sk", "sl", "sr", "sv", "tr", "uk", "vi", "zh_CN", "zh_TW"}) {
        out += QByteArray("Name[") + lang + "]=Name " + lang + "\nComment[" + lang +
               "]=A longer comment in this language, as real entries carry\n";
    }
    return out;
}
