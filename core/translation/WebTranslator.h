#pragma once

#include "Translator.h"

#include <QString>

class QNetworkAccessManager;

// The web translator: the text and the two codes posted as a form to an
// address, the translation cut out of the page that comes back. Any code
// goes, the manual ones too: the service decides what it knows.
class WebTranslator final : public Translator {
public:
    explicit WebTranslator(QNetworkAccessManager& client, const QString& url = {});

    const QString& url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

    QString name() const override;
    Serves serves(const QString& from, const QString& to) override;
    std::unique_ptr<TranslationJob> translate(
        const QString& from, const QString& to, const QString& text, const RequestLimits& limits) override;

private:
    QNetworkAccessManager& m_client;
    QString m_url;
};
