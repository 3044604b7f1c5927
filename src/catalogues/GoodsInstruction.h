#pragma once

#include "platform/Connection.h"

#include <QStringList>

namespace vorlan {

// A goods item's instruction text and standard number (tTovar.note_work, psNum), and how
// many of its lines fit on the chosen label format.
class GoodsInstruction
{
public:
    enum LabelFormat { Label58x30 = 0, Label58x40 = 1 };
    static const QString kInitialText;

    explicit GoodsInstruction(Connection &db)
        : m_db(db)
    {
    }

    // Reads the item's texts; false when the item is gone (the texts stay as they are).
    bool load(qint64 goodsId);
    qint64 goodsId() const { return m_goods; }
    QString text = kInitialText;
    QString standard;

    void setFormat(int format) { m_format = format == Label58x40 ? Label58x40 : Label58x30; }
    int format() const { return m_format; }
    int capacity() const { return m_format == Label58x40 ? 15 : 13; }
    static int lineCount(const QString &text);
    bool overCapacity() const { return lineCount(text) > capacity(); }
    // The lines a label holds, in order.
    QStringList labelLines() const;

    void save();

private:
    Connection &m_db;
    qint64 m_goods = 0;
    int m_format = Label58x30;
};

} // namespace vorlan
