#pragma once

#include <QString>

// How an FTP client reaches its server: the kinds and the HTTP authentication schemes in the order of the
// connection panel's lists, so that the stored item indexes map straight onto them.
struct ProxySettings {
    enum class Kind {
        None = 0,     // "Прямое"
        FtpProxy = 1, // "Proxy": log in at the proxy as user@host
        Socks4 = 2,
        Socks4A = 3,
        Socks5 = 4,
        Http = 5,     // "HttpProxy": a CONNECT tunnel
        OwnServer = 6 // "Свой Сервер": connects directly
    };
    enum class HttpAuth { Detect = 0, None = 1, Basic = 2, Digest = 3, Ntlm = 4 };

    Kind kind = Kind::None;
    QString host;
    int port = 0;
    QString user;
    QString password;
    HttpAuth httpAuth = HttpAuth::None;

    // An index outside the lists gives a direct connection and no authentication.
    static Kind kindFromIndex(int index) { return index >= 0 && index <= 6 ? static_cast<Kind>(index) : Kind::None; }
    static HttpAuth httpAuthFromIndex(int index)
    {
        return index >= 0 && index <= 4 ? static_cast<HttpAuth>(index) : HttpAuth::None;
    }

    // SOCKS and HTTP tunnels carry no active-mode data connections: those kinds always work passively.
    bool forcesPassive() const
    {
        return kind == Kind::Socks4 || kind == Kind::Socks4A || kind == Kind::Socks5 || kind == Kind::Http;
    }
};
