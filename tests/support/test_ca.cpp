/*
 * Builds throwaway TLS material with OpenSSL: a self-signed P-256 root, and a "localhost" server
 * certificate signed by it, both returned as PEM text. The root has to be finished first, because
 * the server certificate takes its issuer name, its key identifier and its signature from it. A
 * failed check throws std::runtime_error, and the smart pointers release what was made up to then.
 * The root's PEM also goes to a file in a new temporary directory; the returned object owns that
 * directory, and a move hands the ownership on.
 */
#include "test_ca.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace halvenport::testing {

namespace {

// Takes the free function as a template argument, so the deleter holds no state. The call drops
// any return value, such as the int from BIO_free.
template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test CA: ") + what);
}

KeyPtr make_key() {
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // "hash" reads the public key of `cert`, and "keyid" reads the key identifier of `issuer`, so
    // both must be in place before this call.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // X509_add_ext stores a copy, so `ext` is still ours to free; -1 appends it.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// With a null `issuer` and `issuer_key` the certificate names and signs itself; otherwise pass
// both.
CertPtr make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, bool ca) {
    CertPtr cert(X509_new());
    check(cert != nullptr, "certificate");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit (0xFF becomes 0x7F) keeps the DER integer within 16 bytes, with no
    // leading zero byte.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting an hour ago tolerates a peer whose clock runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Halvenport tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                               0);
    // The subject must be complete by now, since a self-signed certificate copies it as its
    // issuer.
    X509* signer = issuer != nullptr ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (ca) {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost");
        add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last because the signature covers every field above. X509_sign returns the
    // signature's length, or 0 on failure.
    check(X509_sign(cert.get(), issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0, "signing");
    return cert;
}

std::string to_pem(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), cert) == 1, "PEM");
    char* data = nullptr;
    // `data` points into the BIO's own buffer and has no terminating zero, so the text is copied
    // by length before `bio` goes.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string to_pem(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TestCertificates::TestCertificates(TestCertificates&& other) noexcept
    : ca_pem(std::move(other.ca_pem)),
      server_certificate_pem(std::move(other.server_certificate_pem)),
      server_key_pem(std::move(other.server_key_pem)),
      ca_file(std::move(other.ca_file)) {
    // A moved-from path need not be empty. Clearing it keeps the old object's destructor from
    // deleting the directory the new one now owns.
    other.ca_file.clear();
}

TestCertificates::~TestCertificates() {
    if (ca_file.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(ca_file.parent_path(), ignored);
}

TestCertificates make_test_certificates() {
    const KeyPtr ca_key = make_key();
    const CertPtr ca = make_certificate(ca_key.get(), "Halvenport test CA", nullptr, nullptr, true);
    const KeyPtr server_key = make_key();
    const CertPtr server = make_certificate(server_key.get(), "localhost", ca.get(), ca_key.get(), false);

    TestCertificates result;
    result.ca_pem = to_pem(ca.get());
    result.server_certificate_pem = to_pem(server.get());
    result.server_key_pem = to_pem(server_key.get());

    std::string dir_template = (std::filesystem::temp_directory_path() / "hp-test-ca-XXXXXX").string();
    check(mkdtemp(dir_template.data()) != nullptr, "temporary directory");
    // Set only once the directory exists, because the destructor removes this path's parent with
    // everything in it.
    result.ca_file = std::filesystem::path(dir_template) / "ca.pem";
    std::ofstream(result.ca_file) << result.ca_pem;
    return result;
}

}  // namespace halvenport::testing
