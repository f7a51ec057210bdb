// The real program under a virtual X display: it starts on a fresh demo company, shows its main
// window with the company in the caption, and ends cleanly when the window is closed.

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

// Last: the X11 headers define macros (None, Status) that clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

std::string WindowName(Display* d, Window w) {
    XTextProperty prop;
    std::string name;
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    if (XGetTextProperty(d, w, &prop, netName) && prop.value) {
        if (prop.encoding == utf8 || prop.encoding == XA_STRING)
            name.assign(reinterpret_cast<char*>(prop.value), prop.nitems);
        XFree(prop.value);
    }
    return name;
}

// The words of the window's icon property: width, height and the pixels of each size; 0 without one.
unsigned long IconWords(Display* d, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), 0, 1L << 20, False, XA_CARDINAL, &type,
                           &format, &items, &after, &data) != Success)
        return 0;
    if (data)
        XFree(data);
    return type == XA_CARDINAL ? items : 0;
}

Window FindWindow(Display* d, Window w, const std::string& prefix, int depth = 0) {
    if (WindowName(d, w).rfind(prefix, 0) == 0)
        return w;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (depth < 8 && XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = FindWindow(d, children[i], prefix, depth + 1);
        if (children)
            XFree(children);
    }
    return found;
}

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TVirtualDisplay::Installed())
            GTEST_SKIP() << "no Xvfb";
        home_ = folder_.emplace("qxprogram").Path();
        ASSERT_TRUE(xvfb_.emplace("1280x800x24").Started()) << "Xvfb gave no display";
        display_ = xvfb_->Name();
    }
    void TearDown() override {
        if (program_ > 0 && !WaitFor(program_, 0ms)) {
            kill(program_, SIGKILL);
            WaitFor(program_, 5s);
        }
        xvfb_.reset();
    }
    // Waits until the program's main window is there, or the time is up.
    void FindMainWindow(std::chrono::steady_clock::time_point end, Display*& d, Window& main) {
        while (!main && std::chrono::steady_clock::now() < end) {
            ASSERT_FALSE(WaitFor(program_, 0ms)) << "the program ended before showing its window";
            if (!d)
                d = XOpenDisplay(display_.c_str());
            if (d)
                main =
                    FindWindow(d, DefaultRootWindow(d), "Quorvel Export V5 - Demo Trading Company [Remark: ");
            if (!main)
                std::this_thread::sleep_for(200ms);
        }
    }
    // Closes the window as a window manager's close button does, and lets the display go.
    static void Close(Display* d, Window w) {
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = w;
        close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &close);
        XFlush(d);
        XCloseDisplay(d);
    }

    std::optional<TTempFolder> folder_;
    std::string home_;
    std::optional<TVirtualDisplay> xvfb_;
    std::string display_;
    pid_t program_ = -1;
};

TEST_F(ProgramStart, MainWindowOnTheDemoCompanyThenACleanEnd) {
    program_ = Spawn({QX_MAIN_EXE},
                     {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "XDG_DATA_HOME=" + home_ + "/data",
                      "XDG_CONFIG_HOME=" + home_ + "/config", "QX_DEMO_DOCUMENTS=60"});
    ASSERT_GT(program_, 0);
    Display* d = nullptr;
    Window main = 0;
    auto end = std::chrono::steady_clock::now() + 120s;
    FindMainWindow(end, d, main);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(main, 0u) << "no main window appeared";
    // The window is named as it is made, a moment before it is mapped.
    XWindowAttributes attributes;
    do {
        ASSERT_TRUE(XGetWindowAttributes(d, main, &attributes));
        if (attributes.map_state != IsViewable)
            std::this_thread::sleep_for(100ms);
    } while (attributes.map_state != IsViewable && std::chrono::steady_clock::now() < end);
    EXPECT_EQ(attributes.map_state, IsViewable);
    // The caption is the program's own, with nothing added after it.
    const std::string caption = WindowName(d, main);
    EXPECT_EQ(caption.find("\xe2\x80\x94"), std::string::npos) << caption;
    EXPECT_EQ(caption.back(), ']') << caption;
    EXPECT_GT(IconWords(d, main), 2u) << "the window has no icon";

    if (access("/usr/bin/import", X_OK) == 0) {
        const std::string shot = home_ + "/main.png";
        pid_t import = Spawn({"/usr/bin/import", "-display", display_, "-window", "root", shot}, {});
        ASSERT_GT(import, 0);
        EXPECT_EQ(WaitFor(import, 60s), std::optional<int>(0));
        EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    }

    // Closing the main window, as a window manager's close button does, ends the program.
    Close(d, main);
    std::optional<int> status = WaitFor(program_, 60s);
    EXPECT_EQ(status, std::optional<int>(0)) << "the program did not end cleanly";
    program_ = -1;
}

// A crashed run's folder is removed while the program runs, and is gone once it has ended.
TEST_F(ProgramStart, ACrashedRunsFolderGoesWhileTheProgramRuns) {
    const std::string temp = home_ + "/tmp";
    const std::string leftover = temp + "/qx-export-1-1-AAAAAA";
    std::filesystem::create_directories(leftover);
    for (int i = 0; i < 200; ++i)
        std::ofstream(leftover + "/AR_IV.IV-" + std::to_string(i) + ".C1.xml") << "<rec/>";
    program_ = Spawn({QX_MAIN_EXE},
                     {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "XDG_DATA_HOME=" + home_ + "/data",
                      "XDG_CONFIG_HOME=" + home_ + "/config", "QX_DEMO_DOCUMENTS=60", "TMPDIR=" + temp});
    ASSERT_GT(program_, 0);
    Display* d = nullptr;
    Window main = 0;
    FindMainWindow(std::chrono::steady_clock::now() + 120s, d, main);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(main, 0u) << "no main window appeared";
    Close(d, main);
    EXPECT_EQ(WaitFor(program_, 60s), std::optional<int>(0)) << "the program did not end cleanly";
    program_ = -1;
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

} // namespace
