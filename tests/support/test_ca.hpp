#pragma once

#include <filesystem>
#include <string>

namespace halvenport::testing {

// A certificate authority made for one test run and a server certificate it signed for "localhost".
// The CA's PEM file is removed with the object.
struct TestCertificates {
    std::string ca_pem;
    std::string server_certificate_pem;
    std::string server_key_pem;
    std::filesystem::path ca_file;

    TestCertificates() = default;
    TestCertificates(TestCertificates&& other) noexcept;
    TestCertificates& operator=(TestCertificates&&) = delete;
    ~TestCertificates();
};

TestCertificates make_test_certificates();

}  // namespace halvenport::testing
