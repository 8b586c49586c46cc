// The system notice (88) with the texts of its codes, the advancement texts
// (166) and light mode (116).
#include <cstring>

#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "net/record_handlers.h"
#include "world/map.h"

namespace records {

namespace {

// How a notice code builds its message.
enum class Form : u8 {
    kText,           // the text
    kCharacterText,  // '[' + name of character v + "] " + the text
    kGuildText,      // '[' + name of guild v + "] " + the text
    kNumber,         // the text + v + ' ' + the second text
    kNumberTimes10000,
};

struct NoticeCode {
    u8 code;
    Form form;
    const char* text;
    const char* after;  // kNumber: the text after the number
};

// Codes with a text of their own. Codes 45, 49, 50, 51, 53 and 3 also change
// state (below); every other code shows an empty message.
constexpr NoticeCode kNoticeCodes[] = {
    {1, Form::kText, "기력이 모자랍니다.", nullptr},
    {2, Form::kText, "당신은 주술을 가지고 있지 않습니다.", nullptr},
    {3, Form::kText, "지쳐서 뛸수 없습니다.", nullptr},
    {9, Form::kText, "슬롯이 가득차서 주을수 없습니다.", nullptr},
    {10, Form::kText, "금이 모자라서 살수 없습니다.", nullptr},
    {11, Form::kText, "슬롯이 비어있습니다.", nullptr},
    {12, Form::kText, "화살이 장전되어 있지 않습니다.", nullptr},
    {15, Form::kText, "지팡이에 더이상 마법이 없습니다.", nullptr},
    {41, Form::kCharacterText, "님이 교환을 원하고 있습니다.", nullptr},
    {42, Form::kCharacterText, "님은 다른분과 교환을 하고 있습니다.", nullptr},
    {44, Form::kText, "중복된 계정접속으로 인해 접속이 끊어졌습니다.", nullptr},
    {48, Form::kText, "교환은 중립영역에서만 가능합니다.", nullptr},
    {49, Form::kText, "교환이 중지되었습니다.", nullptr},
    {53, Form::kText, "슬롯 부족으로 교환이 중지되었습니다.", nullptr},
    {60, Form::kCharacterText, "님에게 가입을 승인하였습니다.", nullptr},
    {61, Form::kCharacterText, "님에게 파문을 명하였습니다.", nullptr},
    {62, Form::kGuildText, "의 문주에게 가입을 요청하였습니다.", nullptr},
    {63, Form::kGuildText, "로 부터 탈퇴하였습니다.", nullptr},
    {70, Form::kText, "이것은 (충전/수리)가 필요치 않은 것입니다.", nullptr},
    {71, Form::kText, "돈이 모자라서 고치거나 충전할수 없습니다.", nullptr},
    {72, Form::kText, "그것은 이곳에서 고치거나 충전할수 없습니다.", nullptr},
    {80, Form::kText, "문파채팅은 문파에 속한 사람만 가능합니다.", nullptr},
    {81, Form::kText, "그룹채팅은 무리형성을 한 사람만 가능합니다.", nullptr},
    {82, Form::kText, "외치기는 20등급이상의 캐릭터만 쓸수있습니다.", nullptr},
    {88, Form::kNumber, "현재 서버루핑은 ", "입니다."},
    {89, Form::kNumberTimes10000, "현재 서버루핑은 ", "입니다."},
    {99, Form::kNumber, "현재 접속인원은 ", "명입니다."},
    {101, Form::kText, "금은 21억금까지만 소지할수있습니다.", nullptr},
    {144, Form::kText, "잘못된 패킷으로 접속이 끊어졌습니다.", nullptr},
};

const NoticeCode* FindNoticeCode(u8 code) {
    for (const NoticeCode& n : kNoticeCodes) {
        if (n.code == code) return &n;
    }
    return nullptr;
}

void WriteNotice(const NoticeCode& n, u32 v) {
    TextBuilder message(g_systemMessage.text, sizeof g_systemMessage.text);
    switch (n.form) {
        case Form::kText:
            message.Add(n.text);
            break;
        case Form::kCharacterText:
            message.Bracketed(CharacterNameOf(v)).Add(n.text);
            break;
        case Form::kGuildText:
            message.Bracketed(GuildNameOf(v)).Add(n.text);
            break;
        case Form::kNumber:
            message.Add(n.text).AddNumber(v).Add(' ').Add(n.after);
            break;
        case Form::kNumberTimes10000:
            message.Add(n.text).AddNumber(static_cast<i64>(v) * 10000).Add(' ').Add(n.after);
            break;
    }
}

// Advancement texts by code.
constexpr const char* kAdvancementTexts[7] = {
    "승급이 되었습니다.",          "검의 숙련도가 올랐습니다.", "활의 숙련도가 올랐습니다.",
    "도끼의 숙련도가 올랐습니다.", "봉의 숙련도가 올랐습니다.", "창의 숙련도가 올랐습니다.",
    "법력이 올랐습니다.",
};

}  // namespace

const char* AdvancementText(u8 code) {
    return code < 7 ? kAdvancementTexts[code] : nullptr;
}

// 88: value v (a character index, a guild number or a number, by code), code.
void OnSystemNotice(const RecordReader& r) {
    const u32 v = r.U16(1);
    const u8 code = r.U8(3);
    g_systemMessage.shown = 1;
    g_systemMessage.time = Now();
    std::memset(g_systemMessage.text, 0, sizeof g_systemMessage.text);
    ExchangeSide* sides = g_exchangeSides;
    switch (code) {
        case 3:
            g_runMode = 0;
            break;
        case 45:
            for (int s = 0; s < 2; ++s) {
                if (sides[s].charIndex == v) sides[s].confirmed = 0;
            }
            break;
        case 49:
        case 53:
            CloseExchange();
            break;
        case 50:
            if (g_exchangeState == 2) {
                for (int s = 0; s < 2; ++s) {
                    if (sides[s].charIndex == v) sides[s].confirmed = 1;
                }
            }
            break;
        case 51:
            if (sides[0].confirmed && sides[1].confirmed) {
                const u16 partner = sides[1].charIndex;
                CloseExchange();
                TextBuilder(g_systemMessage.text, sizeof g_systemMessage.text)
                    .Bracketed(CharacterNameOf(partner))
                    .Add("님과의 교환이 성공적으로 끝났습니다.");
            }
            break;
        default:
            break;
    }
    if (const NoticeCode* n = FindNoticeCode(code)) WriteNotice(*n, v);
}

// 116: flag; light mode on when it is not 0.
void OnLightMode(const RecordReader& r) {
    g_lightMode = r.U8(1) != 0 ? 1 : 0;
    g_map.lightsOn = g_lightMode;
}

}  // namespace records
