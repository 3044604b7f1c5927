/*
 * Reads and writes a goods item's instruction text and standard number. It splits the text into
 * lines so a caller can compare the line count with the label format's capacity and take the lines
 * one label holds.
 */
#include "catalogues/GoodsInstruction.h"

#include <QRegularExpression>

namespace vorlan {

const QString GoodsInstruction::kInitialText = QStringLiteral("Инструкция");

namespace {
QStringList splitLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // Any of CRLF, CR or LF breaks a line: "a\r\nb\n" gives two lines, and empty text gives none.
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // a final line break starts no new line
    return lines;
}
} // namespace

bool GoodsInstruction::load(qint64 goodsId)
{
    // The ID is set before the read, so it stays even when the item is missing.
    m_goods = goodsId;
    Query q = m_db.query(QStringLiteral("SELECT note_work, psNum FROM tTovar WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), goodsId);
    q.exec();
    if (!q.next())
        return false;
    text = q.toText(0);
    standard = q.toText(1);
    return true;
}

int GoodsInstruction::lineCount(const QString &text)
{
    return int(splitLines(text).size());
}

QStringList GoodsInstruction::labelLines() const
{
    // Lines past the capacity are dropped: 20 lines on 58x30 keep the first 13.
    return splitLines(text).mid(0, capacity());
}

void GoodsInstruction::save()
{
    Query q = m_db.query(
        QStringLiteral("UPDATE tTovar SET note_work=:pInstruct, psNum=:pRS WHERE ID=:pID;"));
    q.bindInt(QStringLiteral(":pID"), m_goods);
    q.bindMemo(QStringLiteral(":pInstruct"), text);
    q.bindText(QStringLiteral(":pRS"), standard);
    q.exec();
}

} // namespace vorlan
