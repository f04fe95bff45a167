// The negotiation timeline of a friend session against the in-memory agent.

#include "core/p2p/ice_session.hpp"
#include "fake_ice.hpp"
#include "poll.hpp"
#include "run_task.hpp"
#include "test_env.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

namespace halvenport::core::p2p {
namespace {

using namespace std::chrono_literals;
using testing::FakeIceBehaviour;
using testing::FakeIceFactory;
using Result = std::expected<IceSession, P2pError>;

// One TURN server over UDP, the kind build_ice_urls keeps, so the default session always has a
// relay to work with.
const std::vector<api::IceServer> kRelay = {{{"turn:127.0.0.1:3478?transport=udp"}, "user", "pass"}};
// The host test also derives the joiner's keys with this id, so both sides have to use the same
// one.
const std::string kSession = "0123456789abcdef0123456789abcdef";

// Runs the code under test on the runtime's threads while the test thread plays the friend: it
// reads what the session sends from sent and replies through friend_signals. Member order matters,
// because sink copies sent when it is initialised, and factory is destroyed before runtime.
class Negotiation : public ::testing::Test {
protected:
    Negotiation() : runtime(base::Runtime::Options{.worker_threads = 2}) {}
    ~Negotiation() override {
        // Watchers and waits still running end before the runtime does.
        friend_signals->close();
        sent->close();
        // Once nothing of a session runs, the factory (and this look's copy) holds each agent alone.
        EXPECT_TRUE(halvenport::test::poll_until([&] {
            // Sessions held by a test body are already gone here, so any extra reference belongs
            // to work still running. Waiting for it keeps that work from outliving the factory,
            // which goes right after this body. With no agents the condition holds at once.
            return std::ranges::all_of(factory.agents(), [](const auto& agent) { return agent.use_count() == 2; });
        }));
    }

    // Returns at once; get() on the future blocks until the negotiation ends and rethrows an
    // exception that escaped it.
    std::future<Result> start(NegotiationRole role, std::chrono::milliseconds timeout = 5s,
                              std::vector<api::IceServer> servers = kRelay) {
        // The session gets the channel that friend_signals points to at this moment, so a test
        // that wants a fresh channel has to replace it before calling start.
        return boost::asio::co_spawn(runtime.executor(),
                                     establish_ice_session(factory, std::move(servers), timeout, true, kSession, sink,
                                                           std::move(role), friend_signals),
                                     boost::asio::use_future);
    }

    // The next signal the session sent to its friend.
    std::optional<Signal> next_sent(std::chrono::milliseconds wait = 5s) {
        // The deadline turns a signal that never comes into an empty result, which the callers
        // assert on, instead of a test that hangs.
        auto popped = testing::run_task(runtime, sent->pop(std::chrono::steady_clock::now() + wait));
        return popped.item;
    }

    // Only the public key comes from the pair. The fixed ufrag is what tests later look for in
    // dialled_ufrag() to see that the agent dialled the friend's values.
    static Signal answer_from(const KeyPair& pair) {
        return {SignalAnswer{"host-ufrag", "host-pwd", pubkey_to_hex(pair.public_key)}};
    }

    static Signal offer_from(const KeyPair& pair) {
        return {SignalOffer{"emberfold", "joiner-ufrag", "joiner-pwd", pubkey_to_hex(pair.public_key)}};
    }

    test::LogCapture logs;
    base::Runtime runtime;
    // Agents connect at once by default. A test that needs another behaviour calls set_behaviour
    // before start.
    FakeIceFactory factory{std::make_shared<testing::FakeIceNetwork>(), [] {
                               FakeIceBehaviour b;
                               b.connect = FakeIceBehaviour::Connect::at_once;
                               return b;
                           }()};
    std::shared_ptr<AsyncQueue<Signal>> sent = AsyncQueue<Signal>::create();
    // The lambda holds its own reference to the queue, so a session that still has the sink can
    // push whatever happens to the fixture's member.
    SignalSink sink = std::make_shared<const std::function<void(const Signal&)>>(
        [queue = sent](const Signal& signal) { queue->push(signal); });
    SignalReceiver friend_signals = SignalChannel::create();
    KeyPair friend_keys = *generate_key_pair();
};

TEST_F(Negotiation, JoinerOffersFirstThenConnectsThroughTheRelayAfterTheAnswer) {
    auto result = start(JoinerRole{"emberfold"});
    // Signals are popped in the order they were sent, so this also proves that the offer goes out
    // before the first candidate and without waiting for the friend.
    auto offer = next_sent();
    ASSERT_TRUE(offer && offer->is<SignalOffer>());
    const auto& o = std::get<SignalOffer>(offer->value);
    EXPECT_EQ(o.game_id, "emberfold");
    EXPECT_TRUE(parse_peer_pubkey(o.pubkey).has_value());
    // The key has to be sent as lower-case hex.
    EXPECT_EQ(o.pubkey.find_first_of("ABCDEF"), std::string::npos);
    auto candidate = next_sent();
    ASSERT_TRUE(candidate && candidate->is<SignalCandidate>());
    EXPECT_TRUE(parse_candidate(std::get<SignalCandidate>(candidate->value).candidate).has_value());

    friend_signals->push(answer_from(friend_keys));
    auto session = result.get();
    ASSERT_TRUE(session.has_value()) << session.error().detailed();
    EXPECT_EQ(session->path_kind, PathKind::relay);
    EXPECT_EQ(session->path, "relay 127.0.0.1:50000 <-> relay 127.0.0.1:50000");
    auto agent = factory.last_agent();
    EXPECT_TRUE(agent->config().controlling);
    EXPECT_TRUE(agent->config().relay_only);
    ASSERT_EQ(agent->config().urls.size(), 1u);
    EXPECT_EQ(agent->config().urls[0].username, "user");
    EXPECT_EQ(agent->dialled_ufrag(), "host-ufrag");
    // A successful session keeps its agent open; the failure cases below expect a close.
    EXPECT_EQ(agent->close_count(), 0);
    EXPECT_EQ(logs.count("P2P: friend accepted, checking network paths"), 1u);
    friend_signals->close();
}

TEST_F(Negotiation, CandidatesBeforeTheAnswerReachTheAgentAtOnceAndOnlyRelaysCount) {
    auto result = start(JoinerRole{"emberfold"});
    ASSERT_TRUE(next_sent().has_value());
    // Dropped because only relay candidates count in this session, although the text itself is
    // valid.
    friend_signals->push({SignalCandidate{"9 1 udp 100 10.1.1.1 4000 typ host"}});
    friend_signals->push({SignalCandidate{"8 1 udp 100 10.1.1.2 4001 typ relay raddr 10.1.1.1 rport 4000"}});
    friend_signals->push({SignalCandidate{"not a candidate"}});
    // The filler follows a complete candidate as extension text, so only the length sets this
    // entry apart: 513 bytes is one over the limit, while the 512 bytes of the next one still
    // pass.
    std::string oversized = "8 1 udp 100 10.1.1.3 4002 typ relay raddr 10.1.1.1 rport 4000 x ";
    oversized += std::string(513 - oversized.size() - 1, 'y') + "y";
    ASSERT_EQ(oversized.size(), 513u);
    friend_signals->push({SignalCandidate{oversized}});
    std::string largest = "8 1 udp 100 10.1.1.4 4003 typ relay raddr 10.1.1.1 rport 4000 x ";
    largest += std::string(512 - largest.size(), 'z');
    ASSERT_EQ(largest.size(), 512u);
    friend_signals->push({SignalCandidate{largest}});
    friend_signals->push(answer_from(friend_keys));
    auto session = result.get();
    ASSERT_TRUE(session.has_value()) << session.error().detailed();
    const auto added = factory.last_agent()->remote_candidates();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].address, "10.1.1.2");
    EXPECT_EQ(added[1].address, "10.1.1.4");
    EXPECT_EQ(logs.count("P2P: non-relay remote candidate ignored"), 1u);
    EXPECT_EQ(logs.count("malformed remote candidate"), 1u);
    EXPECT_EQ(logs.count("10.1.1.3"), 0u);  // over 512 bytes: ignored without a log
    friend_signals->close();
}

TEST_F(Negotiation, JoinerFailuresWhileWaitingForTheAnswer) {
    // The signals in pushed are sent in order after the offer has been seen, then the channel is
    // closed if close_channel is set; error is the complete expected message.
    struct Case {
        const char* name;
        std::vector<Signal> pushed;
        bool close_channel;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"reject with an empty reason", {Signal{SignalReject{""}}}, false, "o amigo recusou: "},
        {"reject", {Signal{SignalReject{"o mundo está cheio"}}}, false, "o amigo recusou: o mundo está cheio"},
        {"bye", {Signal{SignalBye{}}}, false, std::string(kSessionEnded)},
        {"channel closed", {}, true, std::string(kSessionEnded)},
        {"malformed answer key", {Signal{SignalAnswer{"u", "p", "zz"}}}, false, std::string(kMalformedPeerKey)},
        {"low-order answer key",
         {Signal{SignalAnswer{"u", "p", std::string(64, '0')}}},
         false,
         std::string(kInvalidPeerKey)},
    };
    for (const Case& c : cases) {
        // One case closes its channel, which would end the cases after it early, so every round
        // gets a new one. For the same reason sent is emptied at the end of a round: a leftover
        // candidate would otherwise be taken for the next round's offer.
        friend_signals = SignalChannel::create();
        auto result = start(JoinerRole{"emberfold"});
        ASSERT_TRUE(next_sent().has_value()) << c.name;  // the offer
        for (const Signal& s : c.pushed) friend_signals->push(s);
        if (c.close_channel) friend_signals->close();
        auto session = result.get();
        ASSERT_FALSE(session.has_value()) << c.name;
        EXPECT_EQ(session.error().message(), c.error) << c.name;
        EXPECT_EQ(factory.last_agent()->close_count(), 1) << c.name;
        while (sent->size() > 0) (void)next_sent();
    }
    EXPECT_EQ(logs.count("P2P: negotiation failed"), cases.size());
}

TEST_F(Negotiation, AnOfferWhileWaitingIsIgnoredAndTheDeadlineStaysTheFirstOne) {
    auto result = start(JoinerRole{"emberfold"}, 600ms);
    ASSERT_TRUE(next_sent().has_value());
    // A joiner waits for an answer, so an offer neither ends the wait nor fails it, and the
    // session still runs into its 600 ms limit.
    friend_signals->push(offer_from(friend_keys));
    auto session = result.get();
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(session.error().message(), kFriendDidNotAnswer);
    EXPECT_NE(logs.text().find("local_relay=1"), std::string::npos);
}

TEST_F(Negotiation, TheConnectionGetsOnlyWhatIsLeftOfTheDeadline) {
    const auto before = std::chrono::steady_clock::now();
    auto result = start(JoinerRole{"emberfold"}, 3s);
    ASSERT_TRUE(next_sent().has_value());
    // The deadline was set by now; the answer comes on a later tick of the clock.
    const auto offered = std::chrono::steady_clock::now();
    // If the clock still read the same as offered, a deadline wrongly restarted at the answer
    // could equal the upper bound below and go unnoticed.
    ASSERT_TRUE(halvenport::test::poll_until([&] { return std::chrono::steady_clock::now() > offered; }));
    friend_signals->push(answer_from(friend_keys));
    ASSERT_TRUE(result.get().has_value());
    const auto deadline = factory.last_agent()->connect_deadline();
    ASSERT_TRUE(deadline.has_value());
    // The two readings enclose the moment the deadline was set. With before at 0 ms, offered at 10
    // ms and the answer at 20 ms, the deadline must lie between 3000 and 3010 ms; three fresh
    // seconds from the answer would give 3020.
    EXPECT_GE(*deadline, before + 3s);
    EXPECT_LE(*deadline, offered + 3s);
    friend_signals->close();
}

TEST_F(Negotiation, NotConnectedByTheDeadline) {
    FakeIceBehaviour never;
    never.connect = FakeIceBehaviour::Connect::never;
    factory.set_behaviour(never);
    // A host already has the offer and waits for no answer, so the 300 ms run out while connecting
    // and the error differs from the one for a silent friend.
    auto result = start(HostRole{offer_from(friend_keys)}, 300ms);
    auto session = result.get();
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(session.error().message(), kConnectTimedOut);
    EXPECT_EQ(factory.last_agent()->close_count(), 1);
    friend_signals->close();
}

TEST_F(Negotiation, HostAnswersBeforeItsCandidatesAndAccepts) {
    auto result = start(HostRole{offer_from(friend_keys)});
    auto answer = next_sent();
    ASSERT_TRUE(answer && answer->is<SignalAnswer>());
    auto candidate = next_sent();
    ASSERT_TRUE(candidate && candidate->is<SignalCandidate>());
    auto session = result.get();
    ASSERT_TRUE(session.has_value()) << session.error().detailed();
    auto agent = factory.last_agent();
    // The joiner is the controlling side and the host the controlled one; ICE needs the two roles
    // to differ.
    EXPECT_FALSE(agent->config().controlling);
    EXPECT_EQ(agent->dialled_ufrag(), "joiner-ufrag");

    // The two sides' ciphers agree: what the host seals, the joiner's keys open.
    auto joiner_cipher = derive_session_keys(
        friend_keys.secret, *parse_peer_pubkey(std::get<SignalAnswer>(answer->value).pubkey), friend_keys.public_key,
        *parse_peer_pubkey(std::get<SignalAnswer>(answer->value).pubkey), kSession, true);
    ASSERT_TRUE(joiner_cipher.has_value());
    const Bytes hello{'h', 'i'};
    // The joiner's keys are built from its own secret and the public key in the answer, so this
    // fails if the host announced a key other than the one it used.
    EXPECT_EQ((*joiner_cipher)->open(*session->cipher->seal(hello)), hello);
    friend_signals->close();
}

TEST_F(Negotiation, HostRefusesBadOffersBeforeAnswering) {
    // A key takes 64 hex digits; 63 is one short.
    auto malformed = start(HostRole{Signal{SignalOffer{"emberfold", "u", "p", std::string(63, 'a')}}});
    auto session = malformed.get();
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(session.error().message(), kMalformedPeerKey);

    auto not_offer = start(HostRole{Signal{SignalBye{}}});
    session = not_offer.get();
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(session.error().message(), kExpectedOffer);
    // Covers both sessions above, since neither a bad key nor a wrong signal kind may lead to an
    // answer or a candidate.
    EXPECT_EQ(sent->size(), 0u);  // no answer went out
}

TEST_F(Negotiation, NoUsableRelayFailsBeforeAnAgentExists) {
    // Besides the empty list, this tries servers that leave nothing to relay through: a stun URL
    // is no relay, and build_ice_urls drops the turns and TCP entries.
    for (const auto& servers : std::vector<std::vector<api::IceServer>>{
             {}, {{{"stun:stun.example.com", "turns:t.example.com", "turn:t.example.com?transport=tcp"}, "u", "p"}}}) {
        auto session = start(JoinerRole{"emberfold"}, 5s, servers).get();
        ASSERT_FALSE(session.has_value());
        EXPECT_EQ(session.error().message(), kRelayUnavailable);
    }
    EXPECT_TRUE(factory.agents().empty());
    EXPECT_EQ(logs.count("P2P: starting ICE negotiation"), 0u);
}

TEST_F(Negotiation, AgentThatCannotBeCreated) {
    FakeIceBehaviour broken;
    broken.fail_create = true;
    factory.set_behaviour(broken);
    auto session = start(JoinerRole{"emberfold"}).get();
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(session.error().message(), kIceStartFailed);
    // message() carries only the general text, while detailed() appends the cause reported by the
    // factory.
    EXPECT_EQ(session.error().detailed(), std::string(kIceStartFailed) + ": no agent today");
}

TEST_F(Negotiation, ByeAfterKeyAgreementClosesTheAgentWhileItConnects) {
    FakeIceBehaviour never;
    never.connect = FakeIceBehaviour::Connect::never;
    factory.set_behaviour(never);
    auto result = start(HostRole{offer_from(friend_keys)}, 10s);
    // Once the answer is out, the host has accepted the friend's key, so the bye arrives during
    // the connection attempt and not before it.
    ASSERT_TRUE(next_sent().has_value());
    // Sent ahead of the bye to show that signals are still handled, in order, while the agent
    // connects; the agent must have received it by the end.
    friend_signals->push({SignalCandidate{"8 1 udp 100 10.1.1.2 4001 typ relay"}});
    friend_signals->push({SignalBye{}});
    auto session = result.get();
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(logs.count("P2P: friend ended the session"), 1u);
    // More than one close is accepted here, unlike in the timeout test, which expects exactly one.
    EXPECT_GE(factory.last_agent()->close_count(), 1);
    EXPECT_EQ(factory.last_agent()->remote_candidates().size(), 1u);
}

TEST_F(Negotiation, NoSelectedPairMeansUnknownPath) {
    FakeIceBehaviour quiet;
    quiet.connect = FakeIceBehaviour::Connect::at_once;
    // The agent connects but names no pair. That is no failure: the session is returned with an
    // unknown kind and an empty path.
    quiet.report_selected_pair = false;
    factory.set_behaviour(quiet);
    auto session = start(HostRole{offer_from(friend_keys)}).get();
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->path_kind, PathKind::unknown);
    EXPECT_TRUE(session->path.empty());
    friend_signals->close();
}

}  // namespace
}  // namespace halvenport::core::p2p

namespace halvenport::core::p2p {
namespace {

// The consumer's pop is answered on another thread while it is still being set up; the consumer then
// ends and drops the queue. Setting up must not touch the queue after it became answerable.
TEST(AsyncQueueLifetime, AConsumerEndingWhileItsPopIsSetUpLeavesTheQueueUntouched) {
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 3}};
    for (int i = 0; i < 20000; ++i) {
        auto queue = AsyncQueue<int>::create();
        // A weak reference, so that the test thread doesn't keep the queue alive and hide a use
        // after the consumer has dropped it.
        std::weak_ptr<AsyncQueue<int>> producer = queue;
        std::promise<void> ended;
        auto consumer = [](std::shared_ptr<AsyncQueue<int>> owned) -> boost::asio::awaitable<void> {
            // The exchange leaves the temporary as the consumer's only reference. It lives until
            // the end of this statement, so the queue can be destroyed as soon as the pop has its
            // item.
            auto popped = co_await std::exchange(owned, nullptr)->pop(std::chrono::steady_clock::now() + 5s);
            EXPECT_EQ(popped.status, PopStatus::item);
        };
        boost::asio::co_spawn(runtime.executor(), consumer(std::move(queue)),
                              [&ended](std::exception_ptr) { ended.set_value(); });
        // A push at a different moment of the consumer's start each time.
        std::atomic<int> spin{0};
        // Spins between 0 and 3840 times in steps of 40; i = 100 gives 100 % 97 = 3, so 120
        // rounds. This moves the push across the time in which the pop is set up.
        while (spin.fetch_add(1, std::memory_order_relaxed) < (i % 97) * 40) {
        }
        // The lock holds the queue for the length of the push and is released before the wait, so
        // either thread may be the last owner.
        if (auto alive = producer.lock()) alive->push(i);
        // The completion handler refers to ended, so the round can't finish before the handler has
        // run.
        ended.get_future().wait();
    }
}

}  // namespace
}  // namespace halvenport::core::p2p
