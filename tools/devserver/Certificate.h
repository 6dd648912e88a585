#pragma once

#include <string>

namespace Palace::DevServer {

// A self-signed certificate for the stand-ins' HTTPS services, made in-process: an EC P-256 key and an
// X.509 certificate for 127.0.0.1 (IP subject alternative name) and localhost, valid for a year. The
// client trusts it by pointing its CA setting at the PEM file; nothing switches verification off.
struct Certificate {
    std::string mCertificatePem;
    std::string mPrivateKeyPem;

    // Throws std::runtime_error when OpenSSL fails.
    static Certificate MakeForLoopback();
};

} // namespace Palace::DevServer
