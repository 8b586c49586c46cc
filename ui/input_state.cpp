/*
 * Gives the shared input state its start values: typing off, left button counted as released.
 */
#include "ui/input_state.h"

u8 g_inputEnabled = 0;
i32 g_inputMaxLength = 60;
i32 g_lastKey = 0;
u8 g_leftButtonUp = 1;
u8 g_numberBoxPurpose = 0;
i32 g_numberBoxLimit = 0;
u8 g_exchangeRow = 0;
u8 g_chatMode = 0;
i32 g_lastChatTime = 0;
u8 g_loginField = 0;
char g_loginId[13];
char g_loginPassword[13];
