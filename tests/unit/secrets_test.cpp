/*
 * Checks the transfer cipher on its own, then the token vault against a private bus with its own
 * secret provider, and last the vault with no provider or no bus at all. Cipher tests need two
 * instances that have swapped public keys before anything can be sealed. A vault instance keeps a
 * record of tokens it has stored or read, so many tests confirm a result through a second, freshly
 * built instance that has to ask the provider. Failure cases separate "absent" from "unreadable",
 * because a provider error must not look like a signed-out user.
 */
#include "core/state/secrets.hpp"
#include "core/state/secret_transfer.hpp"
#include "secret_service_bus.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace secrets = halvenport::core::state::secrets;
using halvenport::test::LogCapture;
using halvenport::test::PrivateSecretService;
using halvenport::test::ScopedEnv;

namespace {

// Matched as literal text against captured logs, so rewording the warning in the vault means
// changing it here too.
constexpr std::string_view kProbeWarning =
    "OS credential vault unavailable; session tokens will be kept in the config file (0600)";

// Both ends must exist before either can agree, since agreement takes the other side's public key.
// EXPECT is used because the fatal ASSERT macros only compile in functions returning void.
std::pair<secrets::TransferCipher, secrets::TransferCipher> agreed_pair() {
    auto a = secrets::TransferCipher::generate();
    auto b = secrets::TransferCipher::generate();
    EXPECT_TRUE(a && b);
    EXPECT_TRUE(a->agree(b->public_key()));
    EXPECT_TRUE(b->agree(a->public_key()));
    return {std::move(*a), std::move(*b)};
}

// The vault tests run against their own bus, so the opt-outs every other test sets go away here.
class VaultTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a bus that did not start is
    // reported once with its reason.
    void SetUp() override { ASSERT_TRUE(bus.ready()) << bus.failure(); }

    // Members are built in declaration order and destroyed in reverse: the variables are cleared
    // before the bus starts, and restored only after it is gone.
    ScopedEnv no_test_env{"HALVENPORT_TEST_ENV", nullptr};
    ScopedEnv no_opt_out{"HALVENPORT_DISABLE_VAULT", nullptr};
    PrivateSecretService bus;
};

// Spells out the attributes by hand so tests can reach an item through SecretService without the
// vault. For "u1" the username is "session:u1"; if this drifts from what the vault writes, lookups
// find nothing.
secrets::Attributes session_attributes(std::string_view user_id) {
    return {{"service", "halvenport"}, {"username", "session:" + std::string(user_id)}, {"target", "default"}};
}

}  // namespace

TEST(TransferCipher, BothEndsDeriveTheSameKey) {
    auto [a, b] = agreed_pair();
    // Lengths sit around the 16-byte block edge: 0 and 15 seal to 16 bytes, 16 and 17 to 32, and
    // 4000 to 4016.
    for (const std::string& plain : {std::string(), std::string("x"), std::string(15, 'a'), std::string(16, 'b'),
                                     std::string(17, 'c'), std::string(4000, '\xff')}) {
        auto sealed = a.seal(plain);
        ASSERT_TRUE(sealed);
        EXPECT_EQ(sealed->iv.size(), 16u);
        EXPECT_EQ(sealed->ciphertext.size(), (plain.size() / 16 + 1) * 16) << "PKCS7 always pads";
        auto opened = b.open(sealed->iv, sealed->ciphertext);
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(*opened, plain);
    }
}

TEST(TransferCipher, EverySealUsesAFreshIv) {
    auto [a, b] = agreed_pair();
    auto first = a.seal("token");
    auto second = a.seal("token");
    ASSERT_TRUE(first && second);
    // Key and plaintext are the same for both calls, so the ciphertexts can differ only through
    // the IV.
    EXPECT_NE(first->iv, second->iv);
    EXPECT_NE(first->ciphertext, second->ciphertext);
}

TEST(TransferCipher, RefusesBrokenCiphertext) {
    auto [a, b] = agreed_pair();
    auto sealed = a.seal(std::string(16, 's'));  // the second block is all padding (0x10)
    ASSERT_TRUE(sealed);

    auto flipped = sealed->ciphertext;
    // With block chaining, a bit flipped in one ciphertext block flips the same bit in the next
    // plaintext block. Byte 15 therefore alters byte 31, the final padding byte, and 0x11 is 17,
    // more than a block holds.
    flipped[15] ^= 0x01;  // turns the last padding byte into 0x11, which no padding can be
    EXPECT_FALSE(b.open(sealed->iv, flipped));

    // 31 bytes is not a whole number of blocks. The next two checks cover an IV of 8 bytes instead
    // of 16, and an empty ciphertext, which even an empty plaintext does not produce.
    auto truncated = sealed->ciphertext;
    truncated.pop_back();
    EXPECT_FALSE(b.open(sealed->iv, truncated));
    EXPECT_FALSE(b.open(std::vector<std::uint8_t>(8), sealed->ciphertext));
    EXPECT_FALSE(b.open(sealed->iv, {}));

    auto stranger = secrets::TransferCipher::generate();
    auto other = secrets::TransferCipher::generate();
    ASSERT_TRUE(stranger && other && stranger->agree(other->public_key()));
    auto wrong_key = stranger->open(sealed->iv, sealed->ciphertext);
    // Decrypting with the wrong key yields noise that can end in valid padding by chance, roughly
    // once in 256 keys. Demanding an error would make the test flaky, so a different text is
    // accepted too.
    EXPECT_TRUE(!wrong_key || *wrong_key != std::string(16, 's'));
}

TEST(TransferCipher, RefusesDegeneratePeerKeys) {
    auto cipher = secrets::TransferCipher::generate();
    ASSERT_TRUE(cipher);
    EXPECT_FALSE(cipher->ready());
    EXPECT_FALSE(cipher->seal("x"));
    // Covers numbers that are too small (empty and 1), a key one byte over 128, and the largest
    // 128-byte number, which no 1024-bit modulus can exceed. A peer value of 1 would make the
    // shared secret 1 whatever the private key.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {}, {0x01}, std::vector<std::uint8_t>(129, 0x01), std::vector<std::uint8_t>(128, 0xff)};
    for (const auto& peer : bad) EXPECT_FALSE(cipher->agree(peer)) << peer.size();
    // A refused key must leave the cipher without a usable key, not half agreed.
    EXPECT_FALSE(cipher->ready());
}

TEST_F(VaultTest, StoresReadsReplacesAndDeletesATokenForEveryone) {
    secrets::Vault vault(bus.options());
    ASSERT_TRUE(vault.available());
    ASSERT_TRUE(vault.store_session_token("u1", "first-token"));
    EXPECT_EQ(secrets::Vault(bus.options()).read_session_token("u1"), "first-token");

    ASSERT_TRUE(vault.store_session_token("u1", "second-token"));
    secrets::Vault reader(bus.options());
    EXPECT_EQ(reader.read_session_token("u1"), "second-token");
    // The reader stored nothing itself; its successful read is what put "u1" in its record.
    EXPECT_EQ(reader.cached_session_user_ids(), std::vector<std::string>{"u1"});

    vault.delete_session_token("u1");
    EXPECT_TRUE(vault.cached_session_user_ids().empty());
    secrets::Vault after(bus.options());
    EXPECT_EQ(after.lookup_session_token("u1").state, secrets::TokenState::absent);
    EXPECT_EQ(after.read_session_token("u1"), std::nullopt);
}

TEST_F(VaultTest, ItemsCarryTheServiceAttributesAndAnEncryptedSession) {
    secrets::Vault vault(bus.options());
    ASSERT_TRUE(vault.store_session_token("u-attrs", "tok"));
    auto service = secrets::SecretService::connect(bus.options());
    ASSERT_TRUE(service) << service.error();
    auto read = service->read(session_attributes("u-attrs"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, "tok");
}

TEST_F(VaultTest, ProbeLeavesNoEntryBehind) {
    secrets::Vault vault(bus.options());
    ASSERT_TRUE(vault.available());
    auto service = secrets::SecretService::connect(bus.options());
    ASSERT_TRUE(service);
    // The result has two layers: the outer one says whether the call worked, the inner one whether
    // an item was found. A missing item is thus a success holding nullopt.
    auto probe = service->read(session_attributes("__probe__"));
    ASSERT_TRUE(probe);
    EXPECT_EQ(*probe, std::nullopt);
}

TEST_F(VaultTest, StoringTheSameTokenAgainSkipsTheBus) {
    secrets::Vault vault(bus.options());
    ASSERT_TRUE(vault.store_session_token("u2", "same"));
    // Remove the item behind the store's back: a second store of the same token must not notice.
    secrets::Vault(bus.options()).delete_session_token("u2");
    // The answer comes from this vault's own record of the last token, which still says "same".
    // The fresh instance below shows that nothing was written back.
    EXPECT_TRUE(vault.store_session_token("u2", "same"));
    EXPECT_EQ(secrets::Vault(bus.options()).read_session_token("u2"), std::nullopt);

    // A changed token misses that shortcut, so the item is created again.
    EXPECT_TRUE(vault.store_session_token("u2", "different"));
    EXPECT_EQ(secrets::Vault(bus.options()).read_session_token("u2"), "different");
}

TEST_F(VaultTest, TokenRecordFollowsReadsWritesAndDeletes) {
    secrets::Vault writer(bus.options());
    ASSERT_TRUE(writer.store_session_token("a", "ta"));
    ASSERT_TRUE(writer.store_session_token("b", "tb"));

    secrets::Vault vault(bus.options());
    // The record belongs to the instance: the provider already holds "a" and "b", but this vault
    // has touched neither.
    EXPECT_TRUE(vault.cached_session_user_ids().empty());
    EXPECT_EQ(vault.read_session_token("a"), "ta");  // read, never stored here
    EXPECT_EQ(vault.read_session_token("nobody"), std::nullopt);
    EXPECT_EQ(vault.cached_session_user_ids(), std::vector<std::string>{"a"});

    vault.delete_session_token("never-had-one");
    EXPECT_EQ(vault.cached_session_user_ids(), std::vector<std::string>{"a"});
    EXPECT_EQ(vault.read_session_token("b"), "tb");

    // An empty token is refused without leaving an item, hence "absent" and not "unreadable"
    // below.
    EXPECT_FALSE(vault.store_session_token("c", ""));
    EXPECT_EQ(vault.lookup_session_token("c").state, secrets::TokenState::absent);
}

TEST_F(VaultTest, EmptySecretReadsAsNothing) {
    auto service = secrets::SecretService::connect(bus.options());
    ASSERT_TRUE(service);
    // Goes around the vault, which would refuse an empty token, to plant an item that exists but
    // holds nothing.
    ASSERT_TRUE(service->store(session_attributes("hollow"), "hollow", ""));
    secrets::Vault vault(bus.options());
    EXPECT_EQ(vault.read_session_token("hollow"), std::nullopt);
    EXPECT_EQ(vault.lookup_session_token("hollow").state, secrets::TokenState::unreadable);
    EXPECT_TRUE(vault.cached_session_user_ids().empty());
}

TEST_F(VaultTest, ExtraEntriesLiveBesideSessions) {
    secrets::Vault vault(bus.options());
    // Extra entries and sessions share the key "beta:g1" throughout, which proves they are kept
    // apart: neither reading nor deleting one touches the other.
    EXPECT_TRUE(vault.store_vault_secret("beta:g1", "code-1"));
    EXPECT_EQ(vault.read_vault_secret("beta:g1"), "code-1");
    EXPECT_EQ(vault.read_session_token("beta:g1"), std::nullopt);
    EXPECT_TRUE(vault.cached_session_user_ids().empty());

    ASSERT_TRUE(vault.store_session_token("beta:g1", "a session"));
    vault.delete_vault_secret("beta:g1");
    EXPECT_EQ(vault.read_vault_secret("beta:g1"), std::nullopt);
    EXPECT_EQ(secrets::Vault(bus.options()).read_session_token("beta:g1"), "a session");
}

TEST_F(VaultTest, EveryOptOutTurnsTheVaultOffSilently) {
    for (const char* variable : {"HALVENPORT_DISABLE_VAULT", "HALVENPORT_TEST_ENV"}) {
        LogCapture logs;
        // Scoped to the loop body, so one opt-out is gone before the next is tried and each is
        // shown to work alone.
        ScopedEnv off(variable, "");
        secrets::Vault vault(bus.options());
        EXPECT_FALSE(vault.available()) << variable;
        EXPECT_FALSE(vault.store_session_token("u3", "tok"));
        EXPECT_FALSE(vault.store_vault_secret("k", "v"));
        EXPECT_EQ(vault.read_session_token("u3"), std::nullopt);
        // A disabled vault has not looked, so it cannot claim the token is absent.
        EXPECT_EQ(vault.lookup_session_token("u3").state, secrets::TokenState::unreadable);
        EXPECT_TRUE(vault.cached_session_user_ids().empty());
        EXPECT_EQ(logs.text(), "") << variable;
    }
    // Nothing reached the provider.
    EXPECT_EQ(secrets::Vault(bus.options()).lookup_session_token("u3").state, secrets::TokenState::absent);
}

TEST_F(VaultTest, LockedCollectionKeepsItemsButRefusesThem) {
    secrets::Vault vault(bus.options());
    // Stored before locking, so this vault has already worked once and goes on to meet the lock in
    // mid-use.
    ASSERT_TRUE(vault.store_session_token("u4", "locked-away"));
    ASSERT_TRUE(bus.lock_default_collection());

    // No prompter can appear on this bus: the unlock prompt fails, and the item counts as
    // unreadable rather than absent.
    LogCapture logs;
    secrets::Vault fresh(bus.options());
    EXPECT_EQ(vault.lookup_session_token("u4").state, secrets::TokenState::unreadable);
    // A locked collection can still be searched, so a user without an item is reported as absent.
    EXPECT_EQ(vault.lookup_session_token("nobody").state, secrets::TokenState::absent);
    EXPECT_FALSE(vault.store_session_token("u4", "new-token"));
    EXPECT_EQ(logs.count("Failed to store session token in OS vault: "), 1u);
    EXPECT_EQ(logs.text().find("new-token"), std::string::npos);

    // Asked only now, so its probe warning comes after the store failure has been counted.
    EXPECT_FALSE(fresh.available());
    EXPECT_EQ(logs.count(kProbeWarning), 1u);
}

TEST_F(VaultTest, ProviderGoneMidUseIsAFailureNotAnAbsence) {
    secrets::Vault vault(bus.options());
    ASSERT_TRUE(vault.store_session_token("u6", "kept"));
    ASSERT_TRUE(bus.kill_provider());

    // The stored session must not read as signed out, and a store must not claim success.
    LogCapture logs;
    EXPECT_EQ(vault.lookup_session_token("u6").state, secrets::TokenState::unreadable);
    // An instance that never reached the provider must answer the same way as one that lost it.
    EXPECT_EQ(secrets::Vault(bus.options()).lookup_session_token("u6").state, secrets::TokenState::unreadable);
    EXPECT_FALSE(vault.store_session_token("u6", "newer"));
    EXPECT_EQ(logs.count("Failed to store session token in OS vault: "), 1u);
}

TEST(VaultWithoutProvider, ProbeFailsOnceAndWarnsOnce) {
    ScopedEnv no_test_env("HALVENPORT_TEST_ENV", nullptr);
    ScopedEnv no_opt_out("HALVENPORT_DISABLE_VAULT", nullptr);
    // The bus itself runs, but nothing on it offers the secret service.
    PrivateSecretService bus(PrivateSecretService::Provider::none);
    ASSERT_TRUE(bus.ready()) << bus.failure();
    LogCapture logs;
    secrets::Vault vault(bus.options());
    std::vector<std::jthread> askers;
    // Four threads race for the first answer, yet the probe may warn only once between them.
    for (int i = 0; i < 4; ++i) askers.emplace_back([&] { EXPECT_FALSE(vault.available()); });
    // Destroying a jthread joins it, so all four have finished before the log is counted.
    askers.clear();
    EXPECT_FALSE(vault.store_session_token("u5", "tok"));
    EXPECT_EQ(vault.read_session_token("u5"), std::nullopt);
    vault.delete_session_token("u5");
    EXPECT_EQ(logs.count(kProbeWarning), 1u);
    // Stores on an unavailable vault fail quietly, because the probe warning has already reported
    // the cause.
    EXPECT_EQ(logs.count("Failed to store session token"), 0u);
}

TEST(VaultWithoutProvider, UnreachableBusIsUnavailable) {
    ScopedEnv no_test_env("HALVENPORT_TEST_ENV", nullptr);
    ScopedEnv no_opt_out("HALVENPORT_DISABLE_VAULT", nullptr);
    secrets::ServiceOptions options;
    // Here the connection itself fails, one step earlier than a bus that lacks a provider.
    options.bus_address = "unix:path=/nonexistent/halvenport-test-bus";
    secrets::Vault vault(options);
    EXPECT_FALSE(vault.available());
    EXPECT_FALSE(vault.store_vault_secret("k", "v"));
}
