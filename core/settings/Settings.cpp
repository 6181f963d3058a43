/*
 * Derives the translation target and the LanguageTool server from the stored fields, trimming what
 * the user typed.
 */
#include "Settings.h"

QString Settings::targetLanguage(const QString& listed) const
{
    return manualLanguage.isEmpty() ? listed : manualLanguage;
}

GrammarServer Settings::grammarServer() const
{
    return GrammarServer { QUrl(languageToolServer.trimmed()), languageToolPublic, motherTongue.trimmed() };
}
