#include "vorlin_fonts/net.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_fonts/testing/http_server.hpp"
#include "vorlin_fonts/testing/support.hpp"

namespace vorlin_fonts::net {
namespace {

namespace fs = std::filesystem;
using testing::HttpServer;
using testing::Response;
using testing::ScopedEnv;
using testing::TempDir;

constexpr const char* url = "https://fonts.example.test/f";

// A stand-in curl first on PATH: prints STUB_BODY, then STUB_STDERR (with escapes) on standard
// error, records its arguments in STUB_ARGS, and exits with STUB_EXIT or dies by SIGKILL.
class StubCurl {
public:
    StubCurl() {
        testing::write_text(dir_ / "curl",
                            "#!/bin/sh\n"
                            "if [ -n \"$STUB_ARGS\" ]; then printf '%s\\n' \"$@\" > \"$STUB_ARGS\"; fi\n"
                            "printf '%s' \"$STUB_BODY\"\n"
                            "printf '%b' \"$STUB_STDERR\" >&2\n"
                            "if [ -n \"$STUB_SIGNAL\" ]; then kill -9 $$; fi\n"
                            "exit ${STUB_EXIT:-0}\n");
        ::chmod((dir_ / "curl").c_str(), 0755);
    }
    std::string path() const { return dir_.path().string(); }
    fs::path args_file() const { return dir_ / "args"; }

private:
    TempDir dir_;
};

struct StubRun {
    int exit_code = 0;
    const char* stderr_text = "200";
    bool signal = false;
};

std::expected<std::string, NetError> run_stub(const StubCurl& stub, const StubRun& run) {
    ScopedEnv path("PATH", stub.path());
    ScopedEnv offline("VORLIN_OFFLINE", std::nullopt);
    ScopedEnv body("STUB_BODY", "hello");
    ScopedEnv error("STUB_STDERR", run.stderr_text);
    ScopedEnv exit_code("STUB_EXIT", fmt::format("{}", run.exit_code));
    ScopedEnv signal("STUB_SIGNAL", run.signal ? std::optional<std::string>("1") : std::nullopt);
    ScopedEnv args("STUB_ARGS", stub.args_file().string());
    return get(url);
}

TEST(NetDecision, ExitStatusAndErrorTextMakeOneResult) {
    StubCurl stub;
    const std::string u = url;
    struct Case {
        const char* name;
        StubRun run;
        std::optional<NetError> error;  // none: success with the body
    };
    const Case cases[] = {
        {"success", {0, "200"}, std::nullopt},
        {"success after warnings", {0, "Warning: one\\nWarning: two\\n204"}, std::nullopt},
        {"not found whatever the exit", {22, "curl: (22) The requested URL returned error: 404\\n404"},
         NetError::not_found()},
        {"gone", {0, "410"}, NetError::not_found()},
        {"host not resolved", {6, "curl: (6) Could not resolve host: nowhere.invalid\\n000"},
         NetError::offline(u + ": (6) Could not resolve host: nowhere.invalid")},
        {"time-out after a success status", {28, "curl: (28) Operation timed out\\n200"},
         NetError::offline(u + ": (28) Operation timed out")},
        {"bad request", {0, "400"}, NetError::failed(u + " answered HTTP 400")},
        {"not modified", {0, "304"}, NetError::failed(u + " answered HTTP 304")},
        {"server error", {22, "500"}, NetError::failed(u + " answered HTTP 500")},
        {"success status with a failed transfer", {18, "curl: (18) transfer closed with 5 bytes remaining\\n200"},
         NetError::failed(u + " answered HTTP 200: (18) transfer closed with 5 bytes remaining")},
        {"failure without status", {3, "curl: (3) URL rejected: Bad hostname\\n000"},
         NetError::failed(u + ": (3) URL rejected: Bad hostname")},
        {"repeated prefixes", {1, "  curl: curl: twice  \\n000"}, NetError::failed(u + ": twice")},
        {"status too large", {1, "boom 99999"}, NetError::failed(u + ": boom")},
        {"status not at the very end", {0, "200\\n"}, NetError::failed(u + ": 200")},
        {"signal without status", {0, "curl: cut\\n", true}, NetError::failed(u + ": cut")},
        {"signal after 404", {0, "404", true}, NetError::not_found()},
        {"signal after 503", {0, "503", true}, NetError::failed(u + " answered HTTP 503")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = run_stub(stub, c.run);
        if (!c.error) {
            ASSERT_TRUE(result.has_value()) << result.error().to_string();
            EXPECT_EQ(*result, "hello");
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), *c.error) << result.error().to_string();
        }
    }
    EXPECT_EQ(NetError::not_found().to_string(), "not found");
    EXPECT_EQ(NetError::offline("m").to_string(), "m");
}

TEST(NetDecision, TheChildGetsTheFixedArgumentsWithTheUrlLast) {
    StubCurl stub;
    ASSERT_TRUE(run_stub(stub, {}).has_value());
    const std::string expected =
        "-sS\n-L\n--globoff\n--proto\n=http,https\n--proto-redir\n=http,https\n--connect-timeout\n10\n"
        "--max-time\n120\n--max-filesize\n100663296\n-A\nOrrel/0.1 (fonts) curl\n-w\n%{stderr}%{http_code}\n"
        "-o\n-\nhttps://fonts.example.test/f\n";
    EXPECT_EQ(testing::read_text(stub.args_file()), expected);
    EXPECT_EQ(curl_arguments("u").front(), "curl");
    EXPECT_EQ(curl_arguments("u").back(), "u");
}

TEST(NetDecision, OfflineSwitchAndSchemeCheckStartNothing) {
    StubCurl stub;
    ScopedEnv path("PATH", stub.path());
    ScopedEnv args("STUB_ARGS", stub.args_file().string());
    ScopedEnv error("STUB_STDERR", "200");
    struct Offline {
        std::optional<std::string> value;
        bool network;
    };
    const Offline switches[] = {
        {std::nullopt, true}, {"1", false}, {"false", false}, {" ", false}, {"0", true}, {"", true}, {"\xFF", true},
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.value.value_or("(unset)"));
        fs::remove(stub.args_file());
        ScopedEnv offline("VORLIN_OFFLINE", s.value);
        auto result = get(url);
        EXPECT_EQ(fs::exists(stub.args_file()), s.network);
        if (s.network) {
            EXPECT_TRUE(result.has_value());
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), NetError::offline(std::string(url) + " was not fetched: VORLIN_OFFLINE is set"));
        }
    }

    ScopedEnv offline("VORLIN_OFFLINE", std::nullopt);
    for (const char* bad : {"ftp://x/y", "HTTPS://x/y", "-K/etc/passwd", "", "file:///etc/passwd", " https://x"}) {
        SCOPED_TRACE(bad);
        fs::remove(stub.args_file());
        auto result = get(bad);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), NetError::failed(std::string(bad) + " is not an http(s) URL"));
        EXPECT_FALSE(fs::exists(stub.args_file()));
    }
}

TEST(NetDecision, MissingCurlIsAFailure) {
    TempDir empty;
    ScopedEnv path("PATH", empty.path().string());
    ScopedEnv offline("VORLIN_OFFLINE", std::nullopt);
    auto result = get(url);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), NetError::failed("curl could not run: No such file or directory"));
}

TEST(NetNames, PercentEncoding) {
    struct Case {
        std::string_view text;
        std::string_view encoded;
    };
    constexpr Case cases[] = {
        {"Open Sans", "Open%20Sans"},
        {"\xC3\xA9", "%C3%A9"},
        {"a-b.c_d~e", "a-b.c_d~e"},
        {"Roboto[wdth,wght].ttf", "Roboto%5Bwdth%2Cwght%5D.ttf"},
        {"a/b?c=d&e", "a%2Fb%3Fc%3Dd%26e"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encode(c.text), c.encoded);
    }
}

TEST(NetNames, TemporaryDownloadNames) {
    const std::string pid = fmt::format("{}", ::getpid());
    EXPECT_EQ(temporary_path("/d/Roboto-Regular.ttf"), fs::path("/d/Roboto-Regular.partial-" + pid));
    EXPECT_EQ(temporary_path("/d/OFL"), fs::path("/d/OFL.partial-" + pid));
    EXPECT_EQ(temporary_path("/d/a.b.ttf"), fs::path("/d/a.b.partial-" + pid));
    EXPECT_TRUE(is_temporary_name("/d/Roboto-Regular.partial-4711"));
    EXPECT_TRUE(is_temporary_name(temporary_path("x.ttf")));
    for (const char* name : {"x.partial-", "x.partial-12a", "x.ttf", ".partial-12", "x.partial"}) {
        EXPECT_FALSE(is_temporary_name(name)) << name;
    }
}

class NetServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listening()); }

    ScopedEnv offline{"VORLIN_OFFLINE", std::nullopt};
    HttpServer server;
    TempDir dir;
};

TEST_F(NetServer, BodiesStatusesAndRedirects) {
    server.route("/hello", Response{200, "hi there"});
    server.route("/gone", Response{410, "gone"});
    server.route("/moved", Response{301, "", false, 0, {{"Location", "/hello"}}});
    server.route("/to-ftp", Response{302, "", false, 0, {{"Location", "ftp://127.0.0.1/x"}}});
    server.route("/chunks", Response{200, std::string(200000, 'c'), true});

    EXPECT_EQ(get(server.url("/hello")), "hi there");
    EXPECT_EQ(get(server.url("/chunks")), std::string(200000, 'c'));
    EXPECT_EQ(get(server.url("/nothing")), std::unexpected(NetError::not_found()));
    EXPECT_EQ(get(server.url("/gone")), std::unexpected(NetError::not_found()));
    EXPECT_EQ(get(server.url("/moved")), "hi there");

    // Redirects never leave http and https.
    auto ftp = get(server.url("/to-ftp"));
    ASSERT_FALSE(ftp.has_value());
    EXPECT_EQ(ftp.error(), NetError::failed(server.url("/to-ftp") + " answered HTTP 302"));

    // Brackets and braces from outside text are sent as they are, never expanded into more requests.
    const auto before = server.requests().size();
    EXPECT_EQ(get(server.url("/a[1-3]{x,y}")), std::unexpected(NetError::not_found()));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back(), "/a[1-3]{x,y}");
}

TEST_F(NetServer, ConnectionRefusedIsOffline) {
    std::string closed_url;
    {
        HttpServer gone;
        closed_url = gone.url("/x");
    }
    auto result = get(closed_url);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, NetError::Kind::Offline);
    EXPECT_TRUE(result.error().message.starts_with(closed_url + ": ")) << result.error().message;
}

TEST_F(NetServer, SizeLimitHoldsForAnnouncedAndChunkedBodies) {
    server.route("/announced", Response{200, "", false, max_body_bytes + 1});
    server.route("/chunked", Response{200, "", true, max_body_bytes + 1});

    auto announced = get(server.url("/announced"));
    ASSERT_FALSE(announced.has_value());
    EXPECT_EQ(announced.error().kind, NetError::Kind::Failed);
    EXPECT_TRUE(announced.error().message.starts_with(server.url("/announced") + " answered HTTP 200: "))
        << announced.error().message;

    auto chunked = get(server.url("/chunked"));
    ASSERT_FALSE(chunked.has_value());
    EXPECT_EQ(chunked.error(),
              NetError::failed(server.url("/chunked") + ": the response is larger than 100663296 bytes"));

    // Into a file: the limit holds too, the old destination stays and nothing temporary is left.
    const fs::path destination = dir / "big.ttf";
    testing::write_text(destination, "old");
    auto download_result = download(server.url("/chunked"), destination);
    ASSERT_FALSE(download_result.has_value());
    EXPECT_EQ(download_result.error(),
              NetError::failed(server.url("/chunked") + ": the response is larger than 100663296 bytes"));
    EXPECT_EQ(testing::read_text(destination), "old");
    EXPECT_FALSE(fs::exists(temporary_path(destination)));
}

TEST_F(NetServer, DownloadsAppearWholeOrNotAtAll) {
    server.route("/font.ttf", Response{200, "font bytes"});
    server.route("/empty.ttf", Response{200, ""});
    server.route("/broken.ttf", Response{500, "oops"});

    const fs::path destination = dir / "Font.ttf";
    ASSERT_TRUE(download(server.url("/font.ttf"), destination).has_value());
    EXPECT_EQ(testing::read_text(destination), "font bytes");
    EXPECT_FALSE(fs::exists(temporary_path(destination)));

    ASSERT_TRUE(download(server.url("/empty.ttf"), dir / "Empty.ttf").has_value());
    EXPECT_TRUE(fs::exists(dir / "Empty.ttf"));

    for (const char* target : {"/broken.ttf", "/missing.ttf"}) {
        SCOPED_TRACE(target);
        auto failed = download(server.url(target), destination);
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(testing::read_text(destination), "font bytes");
        EXPECT_FALSE(fs::exists(temporary_path(destination)));
        auto fresh = download(server.url(target), dir / "New.ttf");
        ASSERT_FALSE(fresh.has_value());
        EXPECT_FALSE(fs::exists(dir / "New.ttf"));
    }
    EXPECT_EQ(download(server.url("/broken.ttf"), destination),
              std::unexpected(NetError::failed(server.url("/broken.ttf") + " answered HTTP 500")));

    // A body written to a caller's own output path stays there even when the request fails.
    auto kept = get(server.url("/broken.ttf"), dir / "kept");
    ASSERT_FALSE(kept.has_value());
    EXPECT_EQ(testing::read_text(dir / "kept"), "oops");

    auto unwritable = download(server.url("/font.ttf"), dir / "no" / "such" / "folder.ttf");
    ASSERT_FALSE(unwritable.has_value());
    EXPECT_EQ(unwritable.error().kind, NetError::Kind::Failed);
    EXPECT_TRUE(unwritable.error().message.starts_with((dir / "no" / "such").string())) << unwritable.error().message;
}

}  // namespace
}  // namespace vorlin_fonts::net
