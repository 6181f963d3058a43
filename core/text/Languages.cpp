/*
 * Builds, on first call, one static table of the program's languages from rows of C strings, and
 * answers lookups on it by code, by list index and by an entry's text. Each row becomes a
 * Language: its flag name becomes a resource path and its codes become Apertium's list. Its ISO
 * 639-3 code becomes FreeDict's only when the row says so. The table is never changed afterwards,
 * so the references and pointers handed out stay valid.
 */
#include "Languages.h"

QString Language::entry() const { return code + QStringLiteral(": ") + name; }

const QList<Language>& vexa::languages()
{
    // Norwegian is Bokmål, the written standard most readers use, for
    // Apertium, Hunspell and the thesaurus alike. English synonyms come from
    // the US thesaurus: there is no British one.
    static const QList<Language> list = [] {
        // One language as literals; the order of the rows is the order of the lists.
        struct Row {
            const char* code;
            const char* name;
            const char* flag;
            const char* iso3;
            const char* hunspell;
            const char* thesaurus;
            bool freedict; // FreeDict has a dictionary between it and Spanish
        };
        const Row rows[] = {
            { "es", "Español", "es", "spa", "es_ES", "th_es_ES_v2", true },
            { "en", "Inglés", "gb", "eng", "en_GB", "th_en_US_v2", true },
            { "fr", "Francés", "fr", "fra", "fr", "th_fr_FR_v2", true },
            { "de", "Alemán", "de", "deu", "de_DE", "th_de_DE_v2", true },
            { "pt", "Portugués", "pt", "por", "pt_PT", "th_pt_PT_v2", true },
            { "it", "Italiano", "it", "ita", "it_IT", "th_it_IT_v2", true },
            { "ca", "Catalán", "catalonia", "cat", "ca", "th_ca_ES_v2", false },
            { "gl", "Gallego", "galicia", "glg", "gl_ES", "th_gl_ES_v2", false },
            { "ga", "Irlandés", "ie", "gle", "ga_IE", "", false },
            { "sv", "Sueco", "se", "swe", "sv_SE", "th_sv_SE_v2", true },
            { "no", "Noruego", "no", "nob", "nb_NO", "th_nb_NO_v2", false },
            { "da", "Danés", "dk", "dan", "da_DK", "th_da_DK", false },
            { "is", "Islandés", "is", "isl", "is_IS", "th_is_IS_v2", false },
            { "nl", "Holandés", "nl", "nld", "nl", "", true },
        };
        QList<Language> languages;
        for (const Row& r : rows) {
            Language l;
            l.code = QString::fromLatin1(r.code);
            // Names hold accented letters, such as "Español", so they are read as UTF-8; codes are
            // plain ASCII.
            l.name = QString::fromUtf8(r.name);
            // "catalonia" becomes ":/flags/catalonia.png".
            l.flag = QStringLiteral(":/flags/%1.png").arg(QLatin1String(r.flag));
            l.apertium = QStringList { QString::fromLatin1(r.iso3), l.code };
            l.hunspell = QString::fromLatin1(r.hunspell);
            l.thesaurus = QString::fromLatin1(r.thesaurus);
            // FreeDict names its dictionaries with the ISO 639-3 codes.
            if (r.freedict)
                l.freedict = QString::fromLatin1(r.iso3);
            languages.append(l);
        }
        return languages;
    }();
    return list;
}

const Language* vexa::languageOfCode(const QString& code)
{
    // A linear search over the rows; the pointer returned points into the static list.
    for (const Language& l : languages()) {
        if (l.code == code)
            return &l;
    }
    return nullptr;
}

QStringList vexa::languageEntries()
{
    QStringList entries;
    for (const Language& l : languages())
        entries << l.entry();
    return entries;
}

QString vexa::languageFlagResource(int index)
{
    // An out-of-range index gives an empty path.
    if (index < 0 || index >= languages().size())
        return {};
    return languages().at(index).flag;
}

QString vexa::languageCode(const QString& entry) { return entry.left(2); }

// Index 4 skips "es: "; at most 30 characters are taken.
QString vexa::languageName(const QString& entry) { return entry.mid(4, 30); }

QString vexa::languageNameOfCode(const QString& code)
{
    const Language* l = languageOfCode(code);
    // For an unknown code such as "xx", the code itself is returned.
    return l ? l->name : code;
}
