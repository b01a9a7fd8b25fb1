// HeadlessBrowser.h — Chromium without a window, for the tests that look at
// a page as a user would: its DOM after layout and scripts, or a
// screenshot. A fresh profile each time, and no network.
//
//   if (HeadlessChromium().empty()) FAIL() << "no chromium";
//   std::string dom = RenderedDom("/tmp/page.html");
//   TakeScreenshot("/tmp/page.html", "/tmp/page.png", 1200, 2000);
#ifndef VERDLES_TESTS_TOOLS_HEADLESSBROWSER_H
#define VERDLES_TESTS_TOOLS_HEADLESSBROWSER_H

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

/* VERDLES_CHROMIUM, or chromium on the path; empty when neither is there. */
inline std::string HeadlessChromium()
{
    const char* set = std::getenv("VERDLES_CHROMIUM");
    if (set != nullptr && *set != '\0') {
        return set;
    }
    return std::system("command -v chromium >/dev/null 2>&1") == 0 ? "chromium" : "";
}

/* Runs the browser on the page at `path` with `what` ("--dump-dom >'f'",
   "--screenshot=f"); whether it succeeded. */
inline bool RunHeadlessChromium(const std::string& path, const std::string& what)
{
    char profile[] = "/tmp/verdles-chromium-XXXXXX";
    if (mkdtemp(profile) == nullptr) {
        return false;
    }
    const std::string command = HeadlessChromium() +
                                " --headless --disable-gpu --disable-quic --no-first-run"
                                " --disable-background-networking --disable-component-update --disable-sync"
                                " --user-data-dir=" +
                                profile + (geteuid() == 0 ? " --no-sandbox" : "") + " 'file://" + path +
                                "' " + what + " 2>/dev/null";
    const int status = std::system(command.c_str());
    std::system((std::string("rm -rf '") + profile + "'").c_str());
    return status == 0;
}

/* The DOM of the page at `path` after its scripts ran; empty on failure. */
inline std::string RenderedDom(const std::string& path)
{
    const std::string dom = path + ".dom";
    if (!RunHeadlessChromium(path, "--dump-dom >'" + dom + "'")) {
        return std::string();
    }
    std::ifstream file(dom, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

/* A PNG of the page at `path`, `width` by `height` pixels. */
inline bool TakeScreenshot(const std::string& path, const std::string& png, int width, int height)
{
    return RunHeadlessChromium(path, "--screenshot='" + png + "' --window-size=" + std::to_string(width) +
                                         "," + std::to_string(height));
}

#endif  // VERDLES_TESTS_TOOLS_HEADLESSBROWSER_H
