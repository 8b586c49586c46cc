/*
 * Passes a server message body to the record walker, ignoring null.
 */
#include "net/dispatch.h"

#include "net/records.h"

void DispatchServerMessages(const u8* body, u16 length) {
    if (!body) return;
    WalkServerRecords(body, length);
}
