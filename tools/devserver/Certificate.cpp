/*
 * Builds a self-signed certificate in memory and returns it with its private key as PEM text. The
 * key, certificate, extensions and buffers are held by smart pointers, so a throw from Check part
 * way through still frees them. The names, dates, public key and extensions all go in before the
 * signature, which covers them; the PEM text is written last.
 */
#include "tools/devserver/Certificate.h"

#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace Palace::DevServer {

namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("Cannot make the loopback certificate: ") + what);
    }
}

// BIO_get_mem_data only lends a pointer into the buffer, so the text is copied out by length while
// the BIO is still alive.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(length));
}

void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Subject and issuer are the same certificate because it signs itself. The "hash" key
    // identifier is computed from the subject's public key, so the key must be set before this
    // runs.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    ExtPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    Check(extension != nullptr, "extension");
    // X509_add_ext stores a copy, so the extension stays ours to free; -1 appends it.
    Check(X509_add_ext(cert, extension.get(), -1) == 1, "add extension");
}

} // namespace

Certificate Certificate::MakeForLoopback() {
    KeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    CertPtr cert(X509_new());
    Check(cert != nullptr, "certificate");
    // The version field counts from zero: 2 means X.509 v3, which extensions require.
    Check(X509_set_version(cert.get(), 2) == 1, "version");
    // A random serial, so a client that cached an older run's certificate never mixes the two up.
    unsigned char serial[16];
    Check(RAND_bytes(serial, sizeof(serial)) == 1, "serial");
    // A clear top bit keeps the serial positive: a first byte of 0xff becomes 0x7f.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof(serial), nullptr);
    Check(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())) != nullptr, "serial");
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
    Check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");
    // This points into the certificate, so the entries below edit the subject in place. The issuer
    // is copied from it only once both are in, which keeps the two names equal.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Palace Court local stand-ins"), -1, -1, 0);
    Check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
    AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExtension(cert.get(), NID_subject_key_identifier, "hash");
    // X509_sign returns the signature's size, so success is any value above zero.
    Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

    Certificate result;
    BioPtr certBio(BIO_new(BIO_s_mem()));
    Check(certBio && PEM_write_bio_X509(certBio.get(), cert.get()) == 1, "certificate PEM");
    result.mCertificatePem = BioText(certBio.get());
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    Check(keyBio && PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "key PEM");
    result.mPrivateKeyPem = BioText(keyBio.get());
    return result;
}

} // namespace Palace::DevServer
