/*
 * Value types for replies about downloads, cloud saves, the wishlist, ICE servers and launcher
 * updates. Every record describes itself to the json library through json_fields(), where members
 * of type std::optional are listed as json::optional and the rest as required or defaulted. Larger
 * replies are built from smaller records held by value: CloudStatus from CloudRule and RemoteFile,
 * Resp from IceServer, LauncherVersionManifest from LauncherPlatformUpdate. The inner types must
 * therefore stay above the outer ones.
 */
#pragma once

// Content, cloud-save, wishlist, network and launcher-version records.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace halvenport::api {

// Both addresses are required, so a manifest is described together with its signature.
struct ManifestUrls {
    std::string manifest_url;
    std::string signature_url;

    friend bool operator==(const ManifestUrls&, const ManifestUrls&) = default;
    static constexpr auto json_fields() {
        using R = ManifestUrls;
        return json::record<R>("ManifestUrls", json::required("manifest_url", &R::manifest_url),
                               json::required("signature_url", &R::signature_url));
    }
};

struct SignedUrls {
    // Look paths up with find() or at(): operator[] would insert an empty URL for a path the reply
    // did not contain.
    std::map<std::string, std::string> urls;  // object path -> time-limited URL
    // A duration, not a point in time, so it has to be added to the moment the reply arrived. A
    // reply received at 12:00:00 with 300 here runs out at 12:05:00.
    std::uint64_t expires_in = 0;             // seconds from the reply

    friend bool operator==(const SignedUrls&, const SignedUrls&) = default;
    static constexpr auto json_fields() {
        using R = SignedUrls;
        return json::record<R>("SignedUrls", json::required("urls", &R::urls),
                               json::required("expires_in", &R::expires_in));
    }
};

// One beta branch; "default" is the public version.
struct BranchInfo {
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> version;

    friend bool operator==(const BranchInfo&, const BranchInfo&) = default;
    static constexpr auto json_fields() {
        using R = BranchInfo;
        return json::record<R>("BranchInfo", json::required("name", &R::name),
                               json::optional("description", &R::description), json::optional("version", &R::version));
    }
};

// Cloud-save transfer URLs, keyed by save-file path.
struct Urls {
    std::map<std::string, std::string> urls;

    friend bool operator==(const Urls&, const Urls&) = default;
    static constexpr auto json_fields() { return json::record<Urls>("Urls", json::required("urls", &Urls::urls)); }
};

struct CloudRule {
    std::string os;  // "linux" and "all" apply here
    std::string root;
    std::string path;
    // CloudRule{} starts out matching "*" with recursion on, unlike the other members, which start
    // empty. These two are also the fields listed as defaulted rather than required.
    std::string pattern = "*";
    bool recursive = true;

    friend bool operator==(const CloudRule&, const CloudRule&) = default;
    static constexpr auto json_fields() {
        using R = CloudRule;
        return json::record<R>("CloudRule", json::required("os", &R::os), json::required("root", &R::root),
                               json::required("path", &R::path), json::defaulted("pattern", &R::pattern),
                               json::defaulted("recursive", &R::recursive));
    }
};

struct RemoteFile {
    std::string path;
    // Compared as text: the same digest in upper-case and in lower-case hex counts as different.
    std::string sha256;
    std::int64_t size = 0;
    // Takes part in operator==, so two entries with equal path, sha256 and size still differ when
    // their times do. Compare sha256 itself to ask whether the content is the same.
    json::UtcDateTime updated_at;

    friend bool operator==(const RemoteFile&, const RemoteFile&) = default;
    static constexpr auto json_fields() {
        using R = RemoteFile;
        return json::record<R>("RemoteFile", json::required("path", &R::path), json::required("sha256", &R::sha256),
                               json::required("size", &R::size), json::required("updated_at", &R::updated_at));
    }
};

struct CloudStatus {
    std::vector<CloudRule> rules;
    std::int64_t quota_bytes = 0;
    // Signed like the quota, so the space left can be computed by plain subtraction even when
    // usage is above it: 100 - 150 gives -50 and does not wrap.
    std::int64_t used_bytes = 0;
    std::vector<RemoteFile> files;

    friend bool operator==(const CloudStatus&, const CloudStatus&) = default;
    static constexpr auto json_fields() {
        using R = CloudStatus;
        return json::record<R>("CloudStatus", json::required("rules", &R::rules),
                               json::required("quota_bytes", &R::quota_bytes),
                               json::required("used_bytes", &R::used_bytes), json::required("files", &R::files));
    }
};

// One wishlist entry (the wishlist reply is a list of them).
struct W {
    std::string game_id;

    friend bool operator==(const W&, const W&) = default;
    static constexpr auto json_fields() { return json::record<W>("W", json::required("game_id", &W::game_id)); }
};

struct IceServer {
    std::vector<std::string> urls;
    // Optional because STUN servers usually need no login, while TURN servers normally take both a
    // username and a credential. The pair applies to the whole urls list.
    std::optional<std::string> username;
    std::optional<std::string> credential;

    friend bool operator==(const IceServer&, const IceServer&) = default;
    static constexpr auto json_fields() {
        using R = IceServer;
        return json::record<R>("IceServer", json::required("urls", &R::urls), json::optional("username", &R::username),
                               json::optional("credential", &R::credential));
    }
};

// Reply of the ICE-server route.
struct Resp {
    std::vector<IceServer> ice_servers;

    friend bool operator==(const Resp&, const Resp&) = default;
    static constexpr auto json_fields() {
        return json::record<Resp>("Resp", json::required("ice_servers", &Resp::ice_servers));
    }
};

struct LauncherPlatformUpdate {
    std::string url;
    std::uint64_t size = 0;  // 0: not given
    // May be absent, as may the signature. Test before dereferencing, since reading an empty
    // optional is undefined behaviour.
    std::optional<std::string> sha256;
    std::optional<std::string> signature;

    friend bool operator==(const LauncherPlatformUpdate&, const LauncherPlatformUpdate&) = default;
    static constexpr auto json_fields() {
        using R = LauncherPlatformUpdate;
        return json::record<R>("LauncherPlatformUpdate", json::required("url", &R::url),
                               json::defaulted("size", &R::size), json::optional("sha256", &R::sha256),
                               json::optional("signature", &R::signature));
    }
};

// The launcher version file on the object-storage host.
struct LauncherVersionManifest {
    // Plain text, so comparing it with < goes by bytes and puts "1.10.0" before "1.9.0". Ordering
    // versions needs their numeric parts.
    std::string version;
    // The platform is fixed by the member's name, which is also the JSON key. Supporting another
    // platform takes a new member and a new json_fields() entry.
    std::optional<LauncherPlatformUpdate> windows_x86_64;
    std::optional<LauncherPlatformUpdate> linux_x86_64;
    std::optional<LauncherPlatformUpdate> macos_arm64;

    friend bool operator==(const LauncherVersionManifest&, const LauncherVersionManifest&) = default;
    static constexpr auto json_fields() {
        using R = LauncherVersionManifest;
        return json::record<R>("LauncherVersionManifest", json::required("version", &R::version),
                               json::optional("windows_x86_64", &R::windows_x86_64),
                               json::optional("linux_x86_64", &R::linux_x86_64),
                               json::optional("macos_arm64", &R::macos_arm64));
    }
};

}  // namespace halvenport::api
