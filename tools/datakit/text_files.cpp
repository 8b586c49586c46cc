// notice.txt and mun.txt: plain Wansung text, lines ended by CR LF, closed
// by a line that starts with '9'.
#include <string>

#include "platform/text.h"
#include "tools/datakit/datakit.h"

namespace {

// The closing "9" line is not added here, so each caller passes it as its last entry.
std::string Lines(std::initializer_list<const char8_t*> lines) {
    std::string s;
    for (const char8_t* line : lines) {
        // Conversion is per line, and an empty entry adds no bytes here, leaving a bare CR LF as a
        // blank line.
        s += plat::Utf8ToCp949(datakit::Utf8(line));
        s += "\r\n";
    }
    return s;
}

bool WriteNotice(const std::string& out) {
    // No line of text may start with '9', as it would read as the closing line: a ninth numbered
    // item, "9. ...", would end the notice early.
    std::string text = Lines({
        u8"[공지] 벨모라에 오신 것을 환영합니다!",
        u8"",
        u8"이번 주 업데이트 안내",
        u8"1. 북쪽 설원 지역이 새로 열렸습니다.",
        u8"2. 상점의 물약 가격이 조정되었습니다.",
        u8"3. 길드 문장이 채팅창에 표시됩니다.",
        u8"4. 귓속말 창의 글자가 깨지던 문제를 고쳤습니다.",
        u8"",
        u8"서버 점검 시간",
        u8"매주 수요일 오전 6시부터 10시까지 점검이 있습니다.",
        u8"점검 중에는 접속할 수 없습니다.",
        u8"",
        u8"이용 안내",
        u8"- 다른 사람의 계정을 사용하지 마십시오.",
        u8"- 욕설과 도배는 제재 대상입니다.",
        u8"- 아이템 거래는 교환 창을 이용하십시오.",
        u8"- 버그를 발견하면 운영자에게 알려 주십시오.",
        u8"",
        u8"단축키",
        u8"Esc 메뉴, Enter 채팅, I 가방, C 캐릭터",
        u8"Shift+Space 한/영 전환",
        u8"",
        u8"즐거운 모험 되십시오.",
        u8"벨모라 운영팀 드림",
        u8"(c) brenox",
        u8"9",
    });
    return datakit::WriteFile(out, "notice.txt", text);
}

// Guild 0 is "no guild"; its line is never shown.
bool WriteGuildNames(const std::string& out) {
    // A name's place in the list is its guild number, counted from 0: 붉은달 is 1 and 은빛날개 is 4. New
    // names go just before "9", since inserting one earlier renumbers those after it.
    std::string text = Lines({
        u8"없음",
        u8"붉은달",
        u8"바람의검",
        u8"푸른늑대",
        u8"은빛날개",
        u8"9",
    });
    return datakit::WriteFile(out, "mun.txt", text);
}

}  // namespace

DATAKIT_WRITER(21, "notice.txt", WriteNotice);
DATAKIT_WRITER(22, "mun.txt", WriteGuildNames);
