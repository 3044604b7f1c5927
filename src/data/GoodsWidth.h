#pragma once

#include <QtGlobal>

#include <optional>

namespace vorlan {

class Connection;

// The usable width of a goods item in millimetres (the roll width of a fabric), kept in the
// module table t_PIn1TovarOgr: the product restrictions check a fabric piece against it, the
// goods editor edits it. No row, or no width, means the item restricts nothing.
std::optional<double> goodsMaxWidth(Connection &db, qint64 goodsId);
// Writes the width, or removes it (nullopt); in the caller's transaction.
void saveGoodsMaxWidth(Connection &db, qint64 goodsId, std::optional<double> width);

} // namespace vorlan
