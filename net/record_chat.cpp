// Records of what players and NPCs say, the announcement, the keep-alive and
// the guild events.
#include <cstring>

#include "core/chat_lines.h"
#include "core/game_state.h"
#include "core/player.h"
#include "net/commands.h"
#include "net/record_handlers.h"
#include "world/actors.h"

namespace records {

namespace {

constexpr char kShoutMark = '!';
constexpr char kGuildMasterMark = '~';
constexpr u32 kTextAt = 6;  // chat, whisper and announcement texts

// The n text bytes of a chat, whisper or announcement record.
std::string_view TextOf(const RecordReader& r, u32 at, u32 n) {
    const u32 inside = at < r.Length() ? r.Length() - at : 0;
    return std::string_view(reinterpret_cast<const char*>(r.Data()) + (at < r.Length() ? at : 0),
                            n < inside ? n : inside);
}

void ShowBracketed(std::string_view inner, const char* text) {
    char message[sizeof g_systemMessage.text];
    TextBuilder(message, sizeof message).Bracketed(inner).Add(text);
    ShowSystemMessage(message);
}

void LeaveGuild(CharInfo& c) {
    c.guild = 0;
    c.guildRank = 0;
    CopyWansungBounded(c.guildName, sizeof c.guildName, "무소속");
}

}  // namespace

// 44: the server asks whether the client is still there.
void OnKeepAlive(const RecordReader&) {
    SendKeepAliveReply();
}

// 111: speaker index, n, class, weapon type, n text bytes (Johab). A text
// that starts with '!' is a shout; the '!' is not shown. A look without a
// sprite set leaves the speaker's look as it was; the text is shown anyway.
void OnPublicChat(const RecordReader& r) {
    const u32 index = r.U16(1);
    const u32 n = r.U8(3);
    const u8 classId = r.U8(4), weaponType = r.U8(5);
    CharInfo* c = CharacterAt(index);
    if (!c) return;
    std::string_view text = TextOf(r, kTextAt, n);
    const bool shout = !text.empty() && text[0] == kShoutMark;
    if (shout) text.remove_prefix(1);

    TextBuilder(c->speechText, sizeof c->speechText)
        .Bracketed(ToJohab(CharacterNameOf(index)))
        .Add(text);
    const size_t length = BoundedLength(c->speechText, sizeof c->speechText);
    c->speechLength = static_cast<u8>(length);
    if (LookValid(classId, weaponType)) ApplyLook(*c, classId, weaponType);
    c->speechShown = 1;
    c->speechTime = Now();
    const u8 kind = shout ? kChatShout : IsOwn(index) ? kChatOwnSpeech : kChatOtherSpeech;
    AppendChatLine(c->speechText, length, kind);
    g_chatTime = Now();
}

// 112: sender index, n, class, weapon type (used only for the own sender),
// n text bytes (Johab). The own whisper shows as own speech. A text that
// starts with '~' from the master of the own guild is a guild master's
// message.
void OnWhisper(const RecordReader& r) {
    const u32 index = r.U16(1);
    if (IsOwn(index)) {
        OnPublicChat(r);
        return;
    }
    const CharInfo* sender = CharacterAt(index);
    if (!sender) return;
    std::string_view text = TextOf(r, kTextAt, r.U8(3));
    const CharInfo* me = FindOwnCharacter();
    u8 kind = kWhisperPlain;
    if (!text.empty() && text[0] == kGuildMasterMark && me && sender->guild == me->guild &&
        sender->guildRank == 255) {
        text.remove_prefix(1);
        kind = kWhisperGuildMaster;
    }
    char line[kChatLineSize];
    TextBuilder(line, sizeof line)
        .Bracketed("귓말")
        .Bracketed(CharacterNameOf(index))
        .Add(ToWansung(text));
    AppendWhisperLine(line, BoundedLength(line, sizeof line), kind);
    g_whisperTime = Now();
}

// 115: two bytes not examined, n, two bytes not examined, n text bytes (Johab).
void OnAnnouncement(const RecordReader& r) {
    const std::string_view text = TextOf(r, kTextAt, r.U8(3));
    TextBuilder(g_announcement, sizeof g_announcement).Bracketed(ToJohab("공지사항")).Add(text);
    g_announcementShown = 1;
    g_announcementTime = Now();
}

// 121: NPC index, n, n text bytes (Wansung).
void OnNpcSpeech(const RecordReader& r) {
    const u16 index = r.U16(1);
    if (index >= kNpcCapacity) return;
    NpcInfo& npc = g_npcs[index];
    const std::string_view name(npc.name, BoundedLength(npc.name, sizeof npc.name));
    TextBuilder(npc.speechText, sizeof npc.speechText)
        .Bracketed(ToJohab(name))
        .Add(ToJohab(TextOf(r, 4, r.U8(3))));
    const size_t length = BoundedLength(npc.speechText, sizeof npc.speechText);
    npc.speechShown = 1;
    npc.speechTime = Now();
    npc.speechLength = static_cast<u8>(length);
    AppendChatLine(npc.speechText, length, kChatNpcSpeech);
}

// 69: sub-code, then by sub-code: 1 joined (character, guild number),
// 2 expelled (character, guild number), 3 guild-name notice (character),
// 4 a member leaves (the leaving character, the character to tell).
void OnGuildEvent(const RecordReader& r) {
    const u8 sub = r.U8(1);
    const u32 index = r.U16(2);
    CharInfo* c = CharacterAt(index);
    if (!c) return;
    switch (sub) {
        case 1: {
            const u32 guild = r.U16(4);
            c->guild = static_cast<i32>(guild);
            c->guildRank = 0;
            CopyWansungBounded(c->guildName, sizeof c->guildName, GuildNameOf(guild));
            if (IsOwn(index)) ShowBracketed(GuildNameOf(guild), "의 문원이 되셨습니다.");
            break;
        }
        case 2: {
            const u32 guild = r.U16(4);
            LeaveGuild(*c);
            if (IsOwn(index)) ShowBracketed(GuildNameOf(guild), "에서 파문당하셨습니다.");
            break;
        }
        case 3:
            ShowBracketed(CharacterNameOf(index), "님이 존명을 알려왔습니다.");
            break;
        case 4: {
            const u32 tell = r.U16(4);
            if (!CharacterAt(tell)) return;
            LeaveGuild(*c);
            if (IsOwn(tell)) ShowBracketed(CharacterNameOf(index), "님이 탈퇴할것을 알려왔습니다.");
            break;
        }
        default:
            break;  // the walk ends before an unknown sub-code
    }
}

}  // namespace records
