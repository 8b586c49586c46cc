// Records of the items lying on the ground.
#include "core/tables.h"
#include "net/record_handlers.h"
#include "world/effects.h"
#include "world/map.h"

namespace records {

namespace {

// 222 and 223: x, y, item code, amount, two bytes not used, ground-item index.
GroundItem* PlaceItem(const RecordReader& r) {
    const u16 x = r.U16(1), y = r.U16(3);
    const u16 code = r.U16(5), amount = r.U16(7);
    const u16 index = r.U16(11);
    if (index >= kGroundItemCapacity || !CellInMap(x, y) || !ItemCodeHasDef(code)) return nullptr;
    GroundItem& item = g_groundItems[index];
    item.itemCode = code;
    item.animation = ItemDefFor(code).iconAnimation;
    item.amount = amount;
    item.tileX = x;
    item.tileY = y;
    return &item;
}

}  // namespace

// 222: the item falls; its effect lays it on the ground when the fall ends.
void OnGroundItemFalls(const RecordReader& r) {
    GroundItem* item = PlaceItem(r);
    if (!item) return;
    item->used = 2;
    SpawnEffect(EffectKind::kItemDrop, item->tileX, item->tileY, 0, 0, r.U16(11));
}

// 223: the item lies; the visible set enters it into the ground-item grid.
void OnGroundItemLies(const RecordReader& r) {
    GroundItem* item = PlaceItem(r);
    if (!item) return;
    item->used = 1;
}

// 233: x, y.
void OnGroundItemRemoved(const RecordReader& r) {
    const u16 x = r.U16(1), y = r.U16(3);
    if (!CellInMap(x, y) || !g_map.groundItemGrid) return;
    u16& cell = g_map.groundItemGrid[g_map.CellIndex(x, y)];
    const u16 index = cell;
    if (index == 0) {
        EndItemFall(x, y);
        return;
    }
    cell = 0;
    if (index < kGroundItemCapacity) g_groundItems[index].Clear();
}

}  // namespace records
