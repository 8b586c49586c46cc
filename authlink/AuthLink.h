// AuthLink: the login client library. This is its one public header.
//
// The host owns one CAuthLink object, calls Create once, ConnectServer to open
// the connection, makes blocking requests one at a time from one thread, and
// Close to drop the connection. Results are the server's 32-bit values passed
// on unchanged, or -1 when no answer came. Nothing is thrown across this
// boundary.
//
// Note: the login protocol carries the password as plain bytes inside the
// request (the servers rely on that); the library keeps no copy of it once
// the request has been sent and never writes it to its log.
#pragma once
#include <cstdint>

#define AUTHLINK_API __attribute__((visibility("default")))

// Posts the host's notify message (message number kAuthLinkNotifyMessage,
// wParam 0, lParam 0) to the host window; called after every log line, on
// whichever thread wrote it.
typedef void (*AuthLinkPostMessageFn)(std::intptr_t window, std::uint32_t message,
                                      std::uintptr_t wParam, std::intptr_t lParam);
// Signals the host's close event (notify mode not 0).
typedef void (*AuthLinkSignalEventFn)(void* event);
// The close notification of notify mode 0.
typedef void (*AuthLinkCloseFn)();
// Shows a warning box; returns when the user has closed it. Null: the text
// goes to stderr.
typedef void (*AuthLinkMessageBoxFn)(const char* caption, const char* text);

constexpr std::uint32_t kAuthLinkNotifyMessage = 0x0400 + 100;

// The host's hooks, after the fields of each create record.
struct AuthLinkHostHooks {
    AuthLinkPostMessageFn postMessage;  // null: no notify messages
    AuthLinkSignalEventFn signalEvent;  // used when the notify mode is not 0
    AuthLinkMessageBoxFn messageBox;    // null: warnings go to stderr
};

struct _AUTHLINK_CREATE_INFO {
    std::intptr_t hostWindow;  // receives the notify message after each log line
    const char* caption;       // fewer than 64 characters
    const char* iniPath;       // not empty, fewer than 32 characters
    std::int32_t notifyMode;   // not 0: closeNotify is an event; 0: an AuthLinkCloseFn
    void* closeNotify;         // signalled or called whenever the connection ends
    AuthLinkHostHooks hooks;
};

struct _AUTHLINK_CREATE_EX_INFO {
    std::intptr_t hostWindow;
    const char* caption;
    const char* iniPath;  // stored, not read; fewer than 64 characters
    std::int32_t notifyMode;
    void* closeNotify;
    const char* address;  // dotted IPv4 address of the login server
    std::uint32_t return_timeout;
    std::uint32_t send_timeout;
    std::uint32_t recv_timeout;
    std::uint16_t send_packet_size;
    std::uint16_t recv_packet_size;
    std::uint16_t max_send_data_size;
    std::uint16_t max_recv_data_size;
    std::uint16_t port;
    std::uint16_t security_type;
    AuthLinkHostHooks hooks;
};

// Records sent and received unchanged. The host zero-fills them before it
// writes the fields.
#pragma pack(push, 1)
struct _DB_LOGIN_INFO {
    char id[13];
    char password[13];
    std::uint8_t zero[2];
    std::int32_t serverNumber;
    std::uint8_t reserved[4];  // the record is 36 bytes on the wire; these stay zero
};
struct _DB_MEMBER_INFO {
    std::int32_t result;  // set to -1 by GetMemberInfo before it asks
    std::uint8_t data[268];
};
struct _DB_GET_MEMBER_INFO {
    std::uint8_t data[32];
};
struct _DB_SET_MEMBER_INFO {
    std::uint8_t data[264];
};
struct _DB_CHANGE_PW_INFO {
    std::uint8_t data[32];
};
#pragma pack(pop)
static_assert(sizeof(_DB_LOGIN_INFO) == 36);
static_assert(sizeof(_DB_MEMBER_INFO) == 272);
static_assert(sizeof(_DB_GET_MEMBER_INFO) == 32);
static_assert(sizeof(_DB_SET_MEMBER_INFO) == 264);
static_assert(sizeof(_DB_CHANGE_PW_INFO) == 32);

namespace authlink {
class CoverlappedClient;
class CoverlappedIO;
class Event;
class EventHub;
}  // namespace authlink
using authlink::CoverlappedClient;
using authlink::CoverlappedIO;

class AUTHLINK_API CAuthLink {
  public:
    CAuthLink();
    ~CAuthLink();
    // One object owns its connection, worker thread and events.
    CAuthLink(const CAuthLink&) = delete;
    CAuthLink& operator=(const CAuthLink&) = delete;

    int Create(_AUTHLINK_CREATE_INFO* info);
    int Create(_AUTHLINK_CREATE_EX_INFO* info);
    int ConnectServer();
    void Close();
    void Cancel();

    int AddMember(_DB_MEMBER_INFO* info);
    int GetMemberInfo(_DB_GET_MEMBER_INFO* in, _DB_MEMBER_INFO* out);
    int SetMemberInfo(_DB_SET_MEMBER_INFO* info);
    int Login(_DB_LOGIN_INFO* info);
    int GetMemberNum(char* name);
    int ChangePw(_DB_CHANGE_PW_INFO* info);

    CoverlappedClient* m_connection;
    std::int32_t m_sequence;
    std::uint32_t m_returnTimeout;
    authlink::Event* m_connectEvent;
    authlink::Event* m_addMemberEvent;
    authlink::Event* m_getMemberInfoEvent;
    authlink::Event* m_setMemberInfoEvent;
    authlink::Event* m_loginEvent;
    authlink::Event* m_getMemberNumEvent;
    authlink::Event* m_changePwEvent;
    authlink::Event* m_cancelEvent;
    void* m_closeNotify;
    std::int32_t m_connectResult;
    std::int32_t m_addMemberResult;
    _DB_MEMBER_INFO* m_memberInfoOut;
    std::int32_t m_setMemberInfoResult;
    std::int32_t m_loginResult;
    std::int32_t m_getMemberNumResult;
    std::int32_t m_changePwResult;
    std::int32_t m_connecting;
    std::int32_t m_notifyMode;
    // The lock and condition the eight events share; results and the
    // sequence number are matched and stored under it.
    authlink::EventHub* m_hub;
    AuthLinkSignalEventFn m_signalEvent;

  protected:
    static void OnConnect(CoverlappedIO* io, CAuthLink* self);
    static void OnRecv(CoverlappedIO* io, CAuthLink* self);
    static void OnClose(CoverlappedIO* io, CAuthLink* self);

  private:
    int Request(std::uint32_t type, const void* body, unsigned bodySize, authlink::Event* reply,
                std::int32_t* result, _DB_MEMBER_INFO* memberOut = nullptr);
};

// The two texts OnRecv writes to the log.
extern "C" AUTHLINK_API const char g_errorDataType[16];
extern "C" AUTHLINK_API const char g_errorRecvData[16];
