// Another program that holds a selection, for the clipboard tests: it offers a text in the formats it is
// told, answers each request after a delay when told so (a remote or busy program), and, told so, answers
// as an owner that resumed after a hang does where the X server gave a new requestor's window the number of
// an old one: before each answer it sends the late answer to the request before, a list of formats.
// Other formats it refuses. The text is what it reads on its standard input, byte for byte.
//
//   clipboard_owner [--selection CLIPBOARD|PRIMARY] [--targets UTF8_STRING,STRING] [--delay-ms N]
//                   [--late-answers] < TEXT
//
// It says "ready" on its standard output once it holds the selection, and ends when it loses it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <iterator>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {
using Clock = std::chrono::steady_clock;

// The command line as parsed; text is filled from standard input after parsing.
struct Options
{
    std::string selection = "CLIPBOARD";
    // The formats offered when --targets is not given; TARGETS is answered in every case.
    std::vector<std::string> targets{"UTF8_STRING", "STRING"};
    // The delay before each answer. A value that atoi cannot read becomes 0, which means answering
    // at once.
    int delayMs = 0;
    bool lateAnswers = false;
    std::string text;
};

// Splits at every comma and keeps empty parts: "a,,b" gives "a", "", "b"; "a," gives "a", ""; an
// empty string gives one empty part.
std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = list.find(',', start);
        parts.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Any unknown argument, or an option that needs a value but is the last argument, makes the whole
// parse fail.
bool parse(int argc, char** argv, Options* options)
{
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const bool hasValue = index + 1 < argc;
        if (argument == "--selection" && hasValue)
            options->selection = argv[++index];
        else if (argument == "--targets" && hasValue)
            options->targets = split(argv[++index]);
        else if (argument == "--delay-ms" && hasValue)
            options->delayMs = std::atoi(argv[++index]);
        else if (argument == "--late-answers")
            options->lateAnswers = true;
        else
            return false;
    }
    return true;
}

class Owner
{
public:
    Owner(xcb_connection_t* connection, const Options& options)
        : m_Connection(connection)
        , m_Options(options)
    {}

    // Makes a 1×1 input-only window that is never mapped. It serves as the selection owner and as
    // the source of a server timestamp.
    bool take()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_Connection)).data;
        m_Window = xcb_generate_id(m_Connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_Connection, XCB_COPY_FROM_PARENT, m_Window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        m_Selection = atom(m_Options.selection);
        m_TargetsAtom = atom("TARGETS");
        for (const std::string& target : m_Options.targets)
            m_Offered.push_back(atom(target));
        // The selection is taken at a time of the server's: that of a change of a property of its own.
        const xcb_atom_t stamp = atom("CLIPBOARD_OWNER_TIME");
        // Appending zero bytes changes nothing, but the server still sends a PropertyNotify that
        // carries its time.
        xcb_change_property(m_Connection, XCB_PROP_MODE_APPEND, m_Window, stamp, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(m_Connection);
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        // If the connection breaks, wait_for_event returns null, the loop ends, and the owner is
        // set at XCB_CURRENT_TIME.
        while (xcb_generic_event_t* event = xcb_wait_for_event(m_Connection)) {
            // Masking with 0x7f clears the bit that marks events sent by other clients, so those
            // are recognised too.
            const bool stamped = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (stamped)
                time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            free(event);
            if (stamped)
                break;
        }
        xcb_set_selection_owner(m_Connection, m_Window, m_Selection, time);
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(m_Connection, xcb_get_selection_owner(m_Connection, m_Selection), nullptr);
        // Taking the selection gets no reply of its own, so ownership is confirmed by asking the
        // server who holds it.
        const bool taken = owner && owner->owner == m_Window;
        free(owner);
        return taken;
    }

    // Answers requests until the selection goes to another program.
    void serve()
    {
        for (;;) {
            int timeout = -1;
            if (!m_Pending.empty())
                timeout = int(std::max<long long>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(m_Pending.front().due - Clock::now())
                           .count()));
            pollfd ready{xcb_get_file_descriptor(m_Connection), POLLIN, 0};
            ::poll(&ready, 1, timeout);
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_Connection)) {
                const uint8_t type = event->response_type & 0x7f;
                // Requests are queued with equal delays, in arrival order, so the front of the
                // queue is always the next one due.
                if (type == XCB_SELECTION_REQUEST)
                    m_Pending.push_back({*reinterpret_cast<xcb_selection_request_event_t*>(event),
                                         Clock::now() + std::chrono::milliseconds(m_Options.delayMs)});
                free(event);
                // Losing the selection ends serving at once, even with answers still queued; main
                // then disconnects.
                if (type == XCB_SELECTION_CLEAR)
                    return;
            }
            if (xcb_connection_has_error(m_Connection))
                return;
            while (!m_Pending.empty() && m_Pending.front().due <= Clock::now()) {
                answer(m_Pending.front().request);
                m_Pending.pop_front();
            }
        }
    }

private:
    // A copy of a request, kept so it can be answered after the event itself has been freed.
    struct Pending
    {
        xcb_selection_request_event_t request;
        Clock::time_point due;
    };

    xcb_atom_t atom(const std::string& name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_Connection, xcb_intern_atom(m_Connection, 0, uint16_t(name.size()), name.c_str()), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    bool offers(xcb_atom_t target) const
    {
        for (const xcb_atom_t offered : m_Offered)
            if (offered == target)
                return true;
        return false;
    }

    void notify(const xcb_selection_request_event_t& request, xcb_window_t to, xcb_atom_t property)
    {
        xcb_selection_notify_event_t notice{};
        notice.response_type = XCB_SELECTION_NOTIFY;
        // Copies the request's time, so the requestor can match the notice to the request.
        notice.time = request.time;
        notice.requestor = to;
        notice.selection = request.selection;
        notice.target = request.target;
        notice.property = property;
        xcb_send_event(m_Connection, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notice));
    }

    // The late answer to the request before, as it would reach the window that now has that number.
    void answerLate(const xcb_selection_request_event_t& earlier, xcb_window_t now)
    {
        // Whatever format the earlier request asked for, the late answer always carries the list
        // of formats.
        const xcb_atom_t property = earlier.property == XCB_NONE ? earlier.target : earlier.property;
        std::vector<xcb_atom_t> formats{m_TargetsAtom};
        formats.insert(formats.end(), m_Offered.begin(), m_Offered.end());
        xcb_change_property(m_Connection, XCB_PROP_MODE_REPLACE, now, property, XCB_ATOM_ATOM, 32,
                            uint32_t(formats.size()), formats.data());
        notify(earlier, now, property);
        xcb_flush(m_Connection);
        // The pause lets the stale notice reach the requestor before the real answer follows.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        // The very first request has no predecessor and gets no late answer; after that, each late
        // answer refers to the request just before.
        if (m_Options.lateAnswers && m_HasEarlier)
            answerLate(m_Earlier, request.requestor);
        m_Earlier = request;
        m_HasEarlier = true;
        // A requestor that names no property gets the answer in a property named after the target.
        const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
        if (request.target == m_TargetsAtom) {
            std::vector<xcb_atom_t> formats{m_TargetsAtom};
            formats.insert(formats.end(), m_Offered.begin(), m_Offered.end());
            xcb_change_property(m_Connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(formats.size()), formats.data());
            notify(request, request.requestor, property);
        } else if (offers(request.target)) {
            // The text is stored with the requested format as its type, in 8-bit units, byte for
            // byte as it was read.
            xcb_change_property(m_Connection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                uint32_t(m_Options.text.size()), m_Options.text.data());
            notify(request, request.requestor, property);
        } else {
            // A property of None in the notice tells the requestor the format is refused.
            notify(request, request.requestor, XCB_NONE);
        }
        xcb_flush(m_Connection);
    }

    xcb_connection_t* m_Connection;
    const Options& m_Options;
    xcb_window_t m_Window = XCB_NONE;
    xcb_atom_t m_Selection = XCB_ATOM_NONE;
    xcb_atom_t m_TargetsAtom = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> m_Offered;
    std::deque<Pending> m_Pending;
    xcb_selection_request_event_t m_Earlier{};
    bool m_HasEarlier = false;
};
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr, "usage: clipboard_owner [--selection NAME] [--targets A,B] [--delay-ms N] "
                             "[--late-answers] < TEXT\n");
        return 2;
    }
    // All of standard input is read before connecting; an empty input means an empty text is
    // offered.
    options.text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    // A null display name makes xcb_connect use the DISPLAY environment variable.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "clipboard_owner: no X server\n");
        return 1;
    }
    Owner owner(connection, options);
    if (!owner.take()) {
        std::fprintf(stderr, "clipboard_owner: the selection could not be taken\n");
        return 1;
    }
    // Printed only after ownership is confirmed, so a test that waits for "ready" can request the
    // selection right away.
    std::printf("ready\n");
    std::fflush(stdout);
    owner.serve();
    xcb_disconnect(connection);
    return 0;
}
