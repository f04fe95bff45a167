#include "api/api_client.hpp"
#include "api/client_factory.hpp"
#include "api/failure_texts.hpp"
#include "api/request_error.hpp"
#include "api/status.hpp"
#include "api/url.hpp"
#include "base/version.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <ostream>
#include <type_traits>

namespace halvenport::api {
namespace {

TEST(StatusText, RegisteredCodesCarryTheirPhraseAndOthersAreUnknown) {
    const std::vector<std::pair<int, std::string>> cases = {
        {200, "200 OK"},
        {401, "401 Unauthorized"},
        {404, "404 Not Found"},
        {413, "413 Content Too Large"},
        {418, "418 I'm a teapot"},
        {422, "422 Unprocessable Content"},
        {425, "425 Too Early"},
        {429, "429 Too Many Requests"},
        {451, "451 Unavailable For Legal Reasons"},
        {500, "500 Internal Server Error"},
        {503, "503 Service Unavailable"},
        {511, "511 Network Authentication Required"},
        {306, "306 <unknown status code>"},
        {420, "420 <unknown status code>"},
        {509, "509 <unknown status code>"},
        {599, "599 <unknown status code>"},
        {999, "999 <unknown status code>"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text) << status;
}

TEST(FillStatus, ReplacesThePlaceholderWithCodeAndPhrase) {
    EXPECT_EQ(fill_status("Erro HTTP {}", 503), "Erro HTTP 503 Service Unavailable");
    EXPECT_EQ(fill_status("Sessão expirada ({})", 500), "Sessão expirada (500 Internal Server Error)");
    EXPECT_EQ(fill_status("Erro HTTP {}", 599), "Erro HTTP 599 <unknown status code>");
}

TEST(EncodePathSegment, TrimsCutsAndEncodesEveryByteOutsideTheSafeSet) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc-DEF_1.2", "abc-DEF_1.2"},
        {"a b", "a%20b"},
        {"x~y", "x%7Ey"},
        {"a/b", "a%2Fb"},
        {"  padded\t\n", "padded"},
        {"ção", "%C3%A7%C3%A3o"},
        {"?#%", "%3F%23%25"},
        {"", ""},
        {std::string(130, 'a'), std::string(128, 'a')},
        {"  " + std::string(127, 'b') + "/x", std::string(127, 'b') + "%2F"},
    };
    for (const auto& [input, encoded] : cases) EXPECT_EQ(encode_path_segment(input), encoded) << input;
}

TEST(EncodePathId, EncodesWithoutTrimmingOrCuttingAndRefusesDotSegments) {
    EXPECT_EQ(encode_path_id("emberfold"), "emberfold");
    EXPECT_EQ(encode_path_id("1002"), "1002");
    EXPECT_EQ(encode_path_id(" a/b "), "%20a%2Fb%20");
    EXPECT_EQ(encode_path_id(std::string(200, 'z')), std::string(200, 'z'));
    EXPECT_EQ(encode_path_id("..."), "...");
    for (const std::string refused : {"", ".", ".."}) {
        EXPECT_EQ(encode_path_id(refused), std::unexpected(std::string("invalid path segment"))) << refused;
    }
}

TEST(FormEncode, WritesQueryValuesInFormEncoding) {
    EXPECT_EQ(form_encode("beta 2"), "beta+2");
    EXPECT_EQ(form_encode("a&b=c"), "a%26b%3Dc");
    EXPECT_EQ(form_encode("x*y-z._~"), "x*y-z._%7E");
    EXPECT_EQ(form_encode("çé"), "%C3%A7%C3%A9");
}

TEST(UrlQueries, AreStrippedFromUrlsAndFromTextsHoldingThem) {
    EXPECT_EQ(strip_url_query("https://cdn.example/a/b.pak?X-Amz-Signature=abc#frag"), "https://cdn.example/a/b.pak");
    EXPECT_EQ(strip_url_query("https://cdn.example/a"), "https://cdn.example/a");
    EXPECT_EQ(redact_url_queries("error for url (https://h/p?sig=1): http://x/y?t=2 done"),
              "error for url (https://h/p): http://x/y done");
    EXPECT_EQ(redact_url_queries("no url? here"), "no url? here");
    EXPECT_EQ(redact_url_queries("httpx://a?b https://z?q"), "httpx://a?b https://z");
}

TEST(ApiClientBase, LosesEveryTrailingSlash) {
    EXPECT_EQ(new_api_client("https://api.example///").base_url, "https://api.example");
    EXPECT_EQ(new_api_client("https://api.example/v1/").base_url, "https://api.example/v1");
    EXPECT_EQ(new_short_api_client("///").base_url, "");
    EXPECT_EQ(new_api_client("").base_url, "");
    EXPECT_EQ(new_api_client("https://api.example").client.options().timeout, std::chrono::seconds(35));
    EXPECT_EQ(new_short_api_client("https://api.example").client.options().timeout, std::chrono::seconds(10));
}

TEST(BearerHeader, AcceptsHeaderSafeTokensAndRefusesControlBytes) {
    const auto header = bearer_header(SessionToken("abc.DEF-123"));
    ASSERT_TRUE(header);
    EXPECT_EQ(*header, (HttpHeaders{{"Authorization", "Bearer abc.DEF-123"}}));
    EXPECT_TRUE(bearer_header(SessionToken("tøkén\twith tab")));
    EXPECT_TRUE(bearer_header(SessionToken("")));
    for (const std::string& bad : std::vector<std::string>{"a\nb", "a\rb", std::string("a\0b", 3), "a\x7f", "a\x1f"}) {
        const auto refused = bearer_header(SessionToken(bad));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), "Token inválido para cabeçalho HTTP");
        EXPECT_EQ(refused.error().cause(), nullptr);
    }
}

template <class T>
concept Streamable = requires(std::ostream& out, const T& value) {
    out << value;
};

TEST(SessionToken, HasNoWayToBePrintedOrRead) {
    constexpr bool streamable = Streamable<SessionToken>;
    constexpr bool formattable = fmt::is_formattable<SessionToken>::value;
    constexpr bool convertible =
        std::is_convertible_v<SessionToken, std::string_view> || std::is_convertible_v<std::string, SessionToken>;
    EXPECT_FALSE(streamable);
    EXPECT_FALSE(formattable);
    EXPECT_FALSE(convertible);
    EXPECT_TRUE(SessionToken().empty());
    EXPECT_FALSE(SessionToken("t").empty());
}

TEST(Clients, EachKindOfLimitHasItsClient) {
    const Clients clients = make_clients();
    struct Case {
        const char* name;
        const HttpClient& client;
        std::optional<std::chrono::milliseconds> timeout;
        std::optional<std::chrono::seconds> low_speed_time;
        std::string user_agent;
        std::optional<std::chrono::seconds> connect_timeout = std::nullopt;
    };
    const std::string launcher_agent = "Halvenport/" + std::string(base::kVersion);
    const Case cases[] = {
        {"main", clients.main, std::chrono::seconds(35), std::nullopt, ""},
        {"account", clients.account, std::chrono::seconds(35), std::nullopt, ""},
        {"social", clients.social, std::chrono::seconds(35), std::nullopt, ""},
        {"short", clients.short_limit, std::chrono::seconds(10), std::nullopt, ""},
        {"stats", clients.stats, std::chrono::seconds(20), std::nullopt, ""},
        {"catalog", clients.catalog, std::chrono::seconds(8), std::nullopt, ""},
        {"cloud", clients.cloud, std::chrono::seconds(120), std::chrono::seconds(30), "", std::chrono::seconds(30)},
        {"content", clients.content, std::chrono::seconds(20), std::nullopt, launcher_agent},
        {"objects", clients.objects, std::nullopt, std::chrono::seconds(20), "", std::chrono::seconds(20)},
        {"patcher", clients.patcher, std::nullopt, std::chrono::seconds(30), "Halvenport/0.1.5 (Delta-Patcher)"},
        {"downloader", clients.downloader, std::nullopt, std::chrono::seconds(30), "Halvenport/0.1.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.client.options().timeout, c.timeout) << c.name;
        EXPECT_EQ(c.client.options().low_speed_time, c.low_speed_time) << c.name;
        EXPECT_EQ(c.client.options().connect_timeout, c.connect_timeout) << c.name;
        EXPECT_EQ(c.client.options().user_agent, c.user_agent) << c.name;
    }
    // A download borrows the downloader's connections and gets flags of its own.
    const DownloadHandle one = new_downloader(clients.downloader);
    const DownloadHandle two = new_downloader(clients.downloader);
    EXPECT_EQ(&one.client.options(), &two.client.options());
    EXPECT_NE(one.cancel, two.cancel);
}

TEST(DownloadHandle, StartsWithBothFlagsClearAndKeepsThemSeparate) {
    const DownloadHandle handle = new_downloader();
    EXPECT_FALSE(handle.cancel->load());
    EXPECT_FALSE(handle.pause->load());
    handle.pause->store(true);
    EXPECT_FALSE(handle.cancel->load());
    const DownloadHandle copy = handle;  // the download task's copy sees the handlers' flags
    EXPECT_TRUE(copy.pause->load());
    EXPECT_EQ(handle.client.options().user_agent, "Halvenport/0.1.0");
    EXPECT_FALSE(handle.client.options().timeout);
    EXPECT_EQ(handle.client.options().low_speed_time, std::chrono::seconds(30));
    EXPECT_EQ(new_patcher_http_client().options().user_agent, "Halvenport/0.1.5 (Delta-Patcher)");
}

TEST(RequestErrorText, PlainIsTheMessageAndDetailedJoinsTheCauses) {
    const RequestError error("Resposta inválida da loja",
                             RequestError("error decoding response body",
                                          RequestError("invalid type: map, expected a sequence at line 1 column 0")));
    EXPECT_EQ(error.message(), "Resposta inválida da loja");
    EXPECT_EQ(error.detailed(),
              "Resposta inválida da loja: error decoding response body: invalid type: map, expected a sequence at "
              "line 1 column 0");
    EXPECT_EQ(RequestError("Erro HTTP 404 Not Found").detailed(), "Erro HTTP 404 Not Found");
}

}  // namespace
}  // namespace halvenport::api
