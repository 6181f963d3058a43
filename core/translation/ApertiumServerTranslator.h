#pragma once

#include "ApertiumRoutes.h"
#include "Translator.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;

// A shared Apertium server (apertium-apy) at a base address: its language
// pairs from /listPairs, asked once per address and kept for the session,
// and translations from /translate, JSON both. A long text goes in pieces the
// server translates whole, one request each, in order.
class ApertiumServerTranslator final : public Translator {
public:
    // apertium-apy translates at most ten chunks of a text and drops the
    // rest without a word; a chunk is at most 4,096 bytes, or 1,000
    // characters while others use the same pair, cut at a sentence end in
    // its second half where there is one. A piece of 4,096 bytes is one chunk
    // on a quiet server and at most nine on a busy one.
    static constexpr qsizetype kPieceBytes = 4096;

    explicit ApertiumServerTranslator(QNetworkAccessManager& client, const QString& base = {});

    const QString& base() const { return m_base; }
    void setBase(const QString& base) { m_base = base; }
    // `base` + "/" + `path`: a base without a scheme is taken as http.
    static QUrl url(const QString& base, const QString& path);

    // "El servidor Apertium no tiene traductor de Español a Alemán", from our codes.
    static QString noRouteMessage(const QString& from, const QString& to);
    // "Falta la URL del servidor Apertium (página Configurar)"
    static QString missingAddressMessage();

    QString name() const override;
    // Unknown until the server at this address has been asked in this session.
    Serves serves(const QString& from, const QString& to) override;
    // Through Spanish or Catalan when the server has no direct pair, without
    // unknown-word marks. Throws Exception when there is no address.
    std::unique_ptr<TranslationJob> translate(
        const QString& from, const QString& to, const QString& text, const RequestLimits& limits) override;

private:
    QNetworkAccessManager& m_client;
    QString m_base;
    // By the address of the pair list; shared with the jobs, which fill it.
    std::shared_ptr<QHash<QString, RouteTable>> m_pairs = std::make_shared<QHash<QString, RouteTable>>();
};
