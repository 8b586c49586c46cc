// game-accounts.txt: the accounts and characters of the game server peer
// (velmora-game-server --accounts). The keys are the login keys the login
// server peer gives (login-accounts.txt): test 1001, guest 1002. Every
// character wears what its equipment places take, carries only items of
// the sample's Item.Iif and holds HP, MP and stamina at the maxima the client
// computes from its figures (tests/tools checks all three).
#include <string>

#include "tools/datakit/datakit.h"

namespace {

bool WriteGameAccounts(const std::string& out) {
    // The names are Wansung (this file is compiled to CP949).
    const std::string text =
        "# velmora-game-server accounts: the format is in tools/peers/game-server/main.cpp\n"
        "classes 12 8 10 6  8 7 9 12  9 12 7 8  14 6 12 4\n"
        "spawn 30 32\n"
        "\n"
        "account 1001 test\n"
        "character index=1 name=바람검객 class=0 level=12 attack=39 defence=17 stats=18,11,15,7 "
        "stamina=73 magic=2 hp=70 mp=37 maxhp=70 maxmp=37 exp=4200 nextexp=5000 gold=1500 "
        "weapon=1 x=30 y=32 portrait=0 statpoints=2 skills=12,0,3,0,0 spells=0:1,51:2 "
        "spellquick=0,51,255,255 bag=1:0x0103:80,2:0x0001:1 equip=0,0,0,1,0,0,0,0\n"
        "character index=2 name=하늘궁수 class=2 level=7 attack=14 defence=7 stats=9,17,10,8 "
        "stamina=54 magic=1 hp=37 mp=35 maxhp=37 maxmp=35 exp=900 nextexp=1600 gold=300 "
        "weapon=2 x=33 y=30 portrait=2 skills=0,8,0,0,0 "
        "bag=1:0x0004:60,2:0x000D:100,3:0x0002:1 equip=0,0,2,1,0,0,0,0\n"
        "\n"
        "account 1002 guest\n"
        "character index=3 name=나그네 class=1 level=3 stats=8,9,9,13 stamina=43 hp=25 mp=58 "
        "maxhp=25 maxmp=58 exp=120 nextexp=400 gold=50 x=31 y=33 portrait=1\n"
        "\n"
        "# Characters already in the world, listed at every world entry.\n"
        "nearby index=10 x=28 y=31 class=3 weapon=3 state=0 name=문지기\n"
        "nearby index=11 x=34 y=34 class=1 weapon=0 state=0 guild=1 rank=255 name=상인\n";
    return datakit::WriteFile(out, "game-accounts.txt", text);
}

}  // namespace

DATAKIT_WRITER(92, "game accounts", WriteGameAccounts);
