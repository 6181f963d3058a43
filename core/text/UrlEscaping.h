#pragma once

#include <QString>

// Percent-escaping of URL text, one UTF-16 code unit at a time: an escaped
// octet stands for the Latin-1 character of the same value.

// "+" gives a blank, "%hh" the code unit hh. Throws EConvertError
// "Invalid hex digit in URL" for any other "%" and returns nothing then.
QString UrlDecodeText(const QString& text);

// Letters, digits and "-._" pass; a blank gives "+" or "%20"; other code
// units up to 0xFF give "%HH". A character beyond Latin-1 gives the "%HH"
// escapes of its UTF-8 octets.
QString UrlEncodeText(const QString& text, bool spaceAsPlus);
