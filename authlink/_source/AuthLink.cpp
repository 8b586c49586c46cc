// CAuthLink: the exported class. Requests are matched to their replies by
// sequence number under the hub's lock, so a late reply never answers a
// later request.
#include "authlink/AuthLink.h"

#include <cstring>
#include <new>

#include "authlink/_HEADER/_overlappedClient.h"
#include "authlink/_HEADER/app.h"
#include "authlink/_HEADER/config.h"
#include "authlink/_HEADER/event.h"

using authlink::Event;
using authlink::ReadU32;
using authlink::WriteU32;

// Turns each public call into one framed message to the login server and blocks the caller until
// its answer, a cancel or a time-out. The caller's thread sets a fresh sequence number and clears
// the result and events, sends, then waits; the connection's callbacks store the answer and fire
// the event that wakes it. Both sides share the sequence, results and events under the hub's lock.
// Create must come first, then ConnectServer, whose handshake uses the same numbering as the
// requests. There is one current sequence number, so only one request can be outstanding.
const char g_errorDataType[16] = "error data type";
const char g_errorRecvData[16] = "Error Recv Data";

namespace {

// Message types, the first word of every payload. A reply carries the type of its request, and
// OnRecv uses it to choose the result field and event.
enum : std::uint32_t {
    kTypeHandshake = 0,
    kTypeGetMemberNum = 100,
    kTypeAddMember = 102,
    kTypeGetMemberInfo = 103,
    kTypeLogin = 105,
    kTypeChangePw = 108,
    kTypeSetMemberInfo = 116,
};

// The fewest body bytes a reply must have after the 8-byte type and sequence header: 4 for a plain
// result, 272 for a member record. Longer bodies are accepted and the excess ignored.
constexpr unsigned kResultBody = 4;
constexpr unsigned kMemberInfoBody = sizeof(_DB_MEMBER_INFO);

}  // namespace

CAuthLink::CAuthLink() {
    // Every pointer starts null. The checks in MakeEvents, ConnectServer, Request, Cancel and
    // Close depend on this to recognise an object on which Create has not yet succeeded.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

CAuthLink::~CAuthLink() {
    // Ending the connection runs OnClose, which still uses the events.
    delete m_connection;
    m_connection = nullptr;
    Event** events[] = {&m_connectEvent,       &m_addMemberEvent, &m_getMemberInfoEvent,
                        &m_setMemberInfoEvent, &m_loginEvent,     &m_getMemberNumEvent,
                        &m_changePwEvent,      &m_cancelEvent};
    for (Event** e : events) {
        delete *e;
        *e = nullptr;
    }
    // The events hold a pointer to the hub, so it goes after them.
    delete m_hub;
    m_hub = nullptr;
}

namespace {

// Makes only what is missing, so a second Create keeps the existing hub and events and merely
// clears their signals. After a failed allocation the part already made stays for the next try or
// the destructor.
bool MakeEvents(CAuthLink* self) {
    if (!self->m_hub) self->m_hub = new (std::nothrow) authlink::EventHub;
    if (!self->m_hub) return false;
    Event** events[] = {&self->m_connectEvent,       &self->m_addMemberEvent,
                        &self->m_getMemberInfoEvent, &self->m_setMemberInfoEvent,
                        &self->m_loginEvent,         &self->m_getMemberNumEvent,
                        &self->m_changePwEvent,      &self->m_cancelEvent};
    for (Event** e : events) {
        if (!*e) *e = new (std::nothrow) Event(self->m_hub);
        if (!*e) return false;
        (*e)->Reset();
    }
    return true;
}

}  // namespace

// Takes the connection settings from the INI file. Returns 0 on a null record, a refused caption,
// unusable settings or a failed allocation; a null record leaves the old connection untouched.
int CAuthLink::Create(_AUTHLINK_CREATE_INFO* info) {
    try {
        if (!info) return 0;
        // The old connection ends before the log it writes to is replaced.
        delete m_connection;
        m_connection = nullptr;
        if (!authlink::g_app.Init(info->caption, info->iniPath, info->hooks)) return 0;
        authlink::g_app.hostWindow = info->hostWindow;

        m_connection = new (std::nothrow)
            CoverlappedClient(&CAuthLink::OnConnect, &CAuthLink::OnRecv, &CAuthLink::OnClose, this);
        if (!m_connection || !m_connection->CreateFromIni(info->iniPath)) return 0;

        authlink::CConfigFile file(info->iniPath);
        file.SetSection(":AUTHLINK");
        file.AddUInt("return_timeout", &m_returnTimeout, 10000);
        // When the key is not found, Read has already put 10000 in m_returnTimeout, and Write then
        // stores the section in the file. Create fails only if that write fails too.
        if (!file.Read() && !file.Write()) return 0;

        // Stored after the old connection has been deleted, so its OnClose still notified through
        // the previous mode and handle.
        m_notifyMode = info->notifyMode;
        m_closeNotify = info->closeNotify;
        m_signalEvent = info->hooks.signalEvent;
        return MakeEvents(this) ? 1 : 0;
    } catch (...) {
        // Nothing is thrown across the library's boundary.
        return 0;
    }
}

// The same sequence as the other Create, but the settings come from the record and the INI path is
// only handed to Init.
int CAuthLink::Create(_AUTHLINK_CREATE_EX_INFO* info) {
    try {
        if (!info) return 0;
        // The old connection ends before the log it writes to is replaced.
        delete m_connection;
        m_connection = nullptr;
        if (!authlink::g_app.Init(info->caption, info->iniPath, info->hooks)) return 0;
        authlink::g_app.hostWindow = info->hostWindow;

        m_connection = new (std::nothrow)
            CoverlappedClient(&CAuthLink::OnConnect, &CAuthLink::OnRecv, &CAuthLink::OnClose, this);
        if (!m_connection) return 0;
        authlink::ClientSettings s;
        // An address longer than 127 characters is cut to fit the 128-byte field.
        authlink::CopyText(s.address, sizeof(s.address), info->address);
        s.port = info->port;
        s.sendTimeout = info->send_timeout;
        s.recvTimeout = info->recv_timeout;
        s.sendPacketSize = info->send_packet_size;
        s.recvPacketSize = info->recv_packet_size;
        s.maxSendDataSize = info->max_send_data_size;
        s.maxRecvDataSize = info->max_recv_data_size;
        s.securityType = info->security_type;
        if (!m_connection->Create(s)) return 0;

        m_notifyMode = info->notifyMode;
        m_closeNotify = info->closeNotify;
        m_signalEvent = info->hooks.signalEvent;
        m_returnTimeout = info->return_timeout;
        return MakeEvents(this) ? 1 : 0;
    } catch (...) {
        // Nothing is thrown across the library's boundary.
        return 0;
    }
}

// Connects in two stages that share m_connectEvent and m_connectResult: OnConnect reports the TCP
// connection, then OnRecv reports the handshake answer. The time-out starts afresh for each wait,
// so 10000 ms bounds a single wait and not the whole call. Returns 1 only when the server echoed
// the handshake word.
int CAuthLink::ConnectServer() {
    try {
        if (!m_connection || !m_hub) return 0;
        {
            std::lock_guard<std::mutex> lock(m_hub->mutex);
            // Must be set before Connect, because OnConnect refuses a connection made while this
            // is 0.
            m_connecting = 1;
            m_connectResult = 0;
            m_cancelEvent->ResetLocked();
            m_connectEvent->ResetLocked();
        }
        if (m_connection->Connect(m_returnTimeout))
            authlink::WaitAny(m_connectEvent, m_cancelEvent, m_returnTimeout);

        bool connected = false;
        unsigned char payload[12];
        {
            std::lock_guard<std::mutex> lock(m_hub->mutex);
            // The stored result decides, not what WaitAny returned. It is put back to 0 before the
            // handshake goes out, so a time-out, a cancel or a failed send leaves 0 as the answer.
            if (m_connectResult == 1) {
                connected = true;
                m_connectResult = 0;
                m_cancelEvent->ResetLocked();
                m_connectEvent->ResetLocked();
                // Adds in unsigned arithmetic because signed overflow is undefined: 2147483647 is
                // followed by -2147483648.
                m_sequence = std::int32_t(std::uint32_t(m_sequence) + 1);
                WriteU32(payload, kTypeHandshake);
                WriteU32(payload + 4, std::uint32_t(m_sequence));
                WriteU32(payload + 8, authlink::kHandshakeWord);
            }
        }
        if (connected && m_connection->Send(payload, sizeof(payload))) {
            authlink::WaitAny(m_connectEvent, m_cancelEvent, m_returnTimeout);
        }
        int result;
        {
            std::lock_guard<std::mutex> lock(m_hub->mutex);
            m_connecting = 0;
            result = m_connectResult;
        }
        // A connection whose handshake failed is closed, so the next try starts clean.
        if (connected && result != 1) m_connection->Disconnect();
        return result;
    } catch (...) {
        // Nothing is thrown across the library's boundary.
        return 0;
    }
}

// Wakes a thread waiting in ConnectServer or Request. The next request clears the event before it
// sends, so a cancel made while nothing waits does not carry over.
void CAuthLink::Cancel() {
    if (m_cancelEvent) m_cancelEvent->Set();
}

void CAuthLink::Close() {
    Cancel();
    // The lock is dropped before Disconnect, which waits for the worker to end. The worker's
    // OnRecv takes the same lock, so holding it here could leave both threads stuck.
    if (m_hub) {
        std::lock_guard<std::mutex> lock(m_hub->mutex);
        m_connectResult = 0;
    }
    if (m_connection) m_connection->Disconnect();
}

// Sends one request and waits for its reply. With `result` set it returns the server's value, or
// -1 when none came, so a server value of -1 looks the same as no answer. With `result` null it
// fills memberOut and returns 1 or 0. The body may be at most 272 bytes, the size of the largest
// record.
int CAuthLink::Request(std::uint32_t type, const void* body, unsigned bodySize, Event* reply,
                       std::int32_t* result, _DB_MEMBER_INFO* memberOut) {
    if (!m_hub) return -1;
    unsigned char payload[8 + sizeof(_DB_MEMBER_INFO)];
    {
        // Everything is prepared before the send, since the reply may arrive before WaitAny is
        // reached. The event then stays set and the wait ends at once; clearing it after the send
        // could lose that reply.
        std::lock_guard<std::mutex> lock(m_hub->mutex);
        m_sequence = std::int32_t(std::uint32_t(m_sequence) + 1);
        if (result) *result = -1;
        m_cancelEvent->ResetLocked();
        reply->ResetLocked();
        if (memberOut) {
            // Armed only now, so a reply to an earlier request cannot reach it.
            m_memberInfoOut = memberOut;
            memberOut->result = -1;
        }
        WriteU32(payload, type);
        WriteU32(payload + 4, std::uint32_t(m_sequence));
    }
    std::memcpy(payload + 8, body, bodySize);
    // For Login this sends 8 + 36 = 44 bytes. Without a connection `sent` is 0, the wait is
    // skipped and the -1 stored above is returned.
    int sent = m_connection && m_connection->Send(payload, 8 + bodySize);
    // The body may hold a password: no copy of it stays on this stack.
    authlink::SecureWipe(payload, sizeof(payload));
    int ended = -1;
    if (sent) ended = authlink::WaitAny(reply, m_cancelEvent, m_returnTimeout);
    std::lock_guard<std::mutex> lock(m_hub->mutex);
    // The reply may have come after the wait timed out or was cancelled but before this lock was
    // taken. The event is then still set, and the record counts as received.
    if (!result) {
        // GetMemberInfo: the copy happened when its reply event fired.
        bool got = sent && (ended == 0 || reply->SignalledLocked());
        reply->ResetLocked();
        // From here a late reply finds no destination, so OnRecv cannot write into the caller's
        // record after this call has returned.
        m_memberInfoOut = nullptr;
        return got ? 1 : 0;
    }
    // Read under the lock whichever way the wait ended, so a reply stored just after a time-out is
    // still returned.
    return *result;
}

int CAuthLink::AddMember(_DB_MEMBER_INFO* info) {
    if (!info) return -1;
    return Request(kTypeAddMember, info, sizeof(*info), m_addMemberEvent, &m_addMemberResult);
}

// Returns 1 when a record arrived and 0 otherwise, unlike the other requests. The hub is checked
// here because Request would return -1 without it.
int CAuthLink::GetMemberInfo(_DB_GET_MEMBER_INFO* in, _DB_MEMBER_INFO* out) {
    if (!in || !out || !m_hub) return 0;
    return Request(kTypeGetMemberInfo, in, sizeof(*in), m_getMemberInfoEvent, nullptr, out);
}

int CAuthLink::SetMemberInfo(_DB_SET_MEMBER_INFO* info) {
    if (!info) return -1;
    return Request(kTypeSetMemberInfo, info, sizeof(*info), m_setMemberInfoEvent,
                   &m_setMemberInfoResult);
}

int CAuthLink::Login(_DB_LOGIN_INFO* info) {
    if (!info) return -1;
    return Request(kTypeLogin, info, sizeof(*info), m_loginEvent, &m_loginResult);
}

int CAuthLink::GetMemberNum(char* name) {
    if (m_hub) {
        std::lock_guard<std::mutex> lock(m_hub->mutex);
        m_getMemberNumResult = -1;
    }
    if (!name) return -1;
    // Looks at no more than 13 bytes; finding no terminator among them means the name is too long,
    // and nothing is sent. A name of 12 characters fills the body with no terminator, while "abc"
    // is followed by 9 zero bytes.
    std::size_t n = strnlen(name, 13);
    if (n > 12) return -1;
    char body[12] = {};
    std::memcpy(body, name, n);
    return Request(kTypeGetMemberNum, body, sizeof(body), m_getMemberNumEvent,
                   &m_getMemberNumResult);
}

int CAuthLink::ChangePw(_DB_CHANGE_PW_INFO* info) {
    if (!info) return -1;
    return Request(kTypeChangePw, info, sizeof(*info), m_changePwEvent, &m_changePwResult);
}

// Reports the outcome of a connection attempt; a null `io` means it failed. The event fires in
// both cases, so ConnectServer need not wait out its time-out to learn of a failure.
void CAuthLink::OnConnect(CoverlappedIO* io, CAuthLink* self) {
    std::lock_guard<std::mutex> lock(self->m_hub->mutex);
    if (!self->m_connecting) {
        // Not asked for by ConnectServer: drop it.
        if (io) self->m_connection->RefuseConnection();
        return;
    }
    self->m_connectResult = io ? 1 : 0;
    self->m_connectEvent->SetLocked();
}

// Matches one received frame to the waiting request. Frames that are damaged, short, out of
// sequence or of unknown type wake nobody, so the caller goes on waiting for a valid reply, a
// cancel or the time-out.
void CAuthLink::OnRecv(CoverlappedIO* io, CAuthLink* self) {
    if (io->Bad()) {
        AUTHLINK_LOG("%s", g_errorRecvData);
        return;
    }
    if (io->Kind() != authlink::kKindResponse) return;
    unsigned n = io->PayloadLength();
    if (n < authlink::kPayloadHeader) return;
    const unsigned char* p = io->Payload();
    std::uint32_t type = ReadU32(p);
    std::int32_t sequence = std::int32_t(ReadU32(p + 4));
    unsigned bodySize = n - authlink::kPayloadHeader;
    const unsigned char* body = p + authlink::kPayloadHeader;

    enum { kHandled, kUnknownType, kShort } outcome = kHandled;
    {
        std::lock_guard<std::mutex> lock(self->m_hub->mutex);
        if (sequence != self->m_sequence) return;  // answers an earlier request
        std::int32_t* result = nullptr;
        Event* reply = nullptr;
        switch (type) {
            case kTypeHandshake:
                if (bodySize < 4) {
                    outcome = kShort;
                    break;
                }
                // A wrong word also fires the event, with result 0, so ConnectServer fails at
                // once.
                self->m_connectResult = ReadU32(body) == authlink::kHandshakeWord ? 1 : 0;
                self->m_connectEvent->SetLocked();
                break;
            case kTypeGetMemberNum:
                result = &self->m_getMemberNumResult;
                reply = self->m_getMemberNumEvent;
                break;
            case kTypeAddMember:
                result = &self->m_addMemberResult;
                reply = self->m_addMemberEvent;
                break;
            case kTypeLogin:
                result = &self->m_loginResult;
                reply = self->m_loginEvent;
                break;
            case kTypeChangePw:
                result = &self->m_changePwResult;
                reply = self->m_changePwEvent;
                break;
            case kTypeSetMemberInfo:
                result = &self->m_setMemberInfoResult;
                reply = self->m_setMemberInfoEvent;
                break;
            case kTypeGetMemberInfo:
                if (bodySize < kMemberInfoBody) {
                    outcome = kShort;
                    break;
                }
                // Null unless a GetMemberInfo call is in progress; the record is then dropped.
                if (self->m_memberInfoOut) {
                    std::memcpy(self->m_memberInfoOut, body, kMemberInfoBody);
                    self->m_getMemberInfoEvent->SetLocked();
                }
                break;
            default:
                outcome = kUnknownType;
                break;
        }
        // Shared end of the five types that answer with one 32-bit value. The value is stored
        // before the event fires, both under the lock, so the woken thread finds it in place.
        if (result) {
            if (bodySize < kResultBody) {
                outcome = kShort;
            } else {
                *result = std::int32_t(ReadU32(body));
                reply->SetLocked();
            }
        }
    }
    // Logged after the lock is released, because each log line calls the host's notify hook on
    // this thread and a hook that called Cancel would need the same lock. The size shown includes
    // the 8-byte header: a login reply with a 2-byte body is logged as 10.
    if (outcome == kUnknownType) AUTHLINK_LOG("%s", g_errorDataType);
    if (outcome == kShort) AUTHLINK_LOG("short data(type:%u,size:%u)", unsigned(type), unsigned(n));
}

// Wakes a waiting request first, so it need not run to its time-out on a dead connection, then
// tells the host. The notify mode decides whether m_closeNotify is an event handle for the host's
// signal hook or a function to call; a null one is skipped.
void CAuthLink::OnClose(CoverlappedIO*, CAuthLink* self) {
    self->m_cancelEvent->Set();
    if (self->m_notifyMode != 0) {
        if (self->m_signalEvent && self->m_closeNotify) self->m_signalEvent(self->m_closeNotify);
    } else if (self->m_closeNotify) {
        reinterpret_cast<AuthLinkCloseFn>(self->m_closeNotify)();
    }
}
