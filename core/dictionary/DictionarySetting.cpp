/*
 * Lists the settings page's three labels, one per DictionarySetting value, in order.
 */
#include "DictionarySetting.h"

QStringList vexa::dictionarySettingEntries()
{
    return { QStringLiteral("Automático: en este equipo y en la web de la RAE"), QStringLiteral("Sólo en este equipo"),
        QStringLiteral("Sólo la web de la RAE") };
}
