#pragma once

#include "platform/RowList.h"

#include <QString>

namespace vorlan {

class Connection;
class DataServices;
class Prompter;

// The catalogue of the catalogue window: products (kind 20) or catalogue schemes (kind 23).
// Lists its elements, deletes one after the reference and lock checks, copies a product with
// its composition and its condition links.
class ProductCatalogue
{
public:
    ProductCatalogue(DataServices &services, Prompter &prompter);

    // Sets the kind (20 or 23) with its table, list query, columns and caption.
    void OpenSpr(int kind);
    int SprKind() const { return m_kind; }
    QString SprTable() const { return m_table; }
    QString caption() const { return m_caption; }
    QString listSql() const { return m_listSql; }
    const QList<ColumnSpec> &columns() const { return m_columns; }
    bool canCopy() const { return m_kind == 20; }

    RowList load();

    // Asks, checks references and locks, logs and deletes in one transaction. True when the
    // element was deleted (the list needs re-reading).
    bool DeleteElement(qint64 id, const QString &name);
    // Asks and copies a product: header, composition and condition links in one transaction.
    // Returns the copy's ID, or 0 when nothing was copied.
    qint64 CopyElement(qint64 id);

private:
    DataServices &m_services;
    Connection &m_db;
    Prompter &m_prompter;
    int m_kind = 0;
    QString m_table;
    QString m_listSql;
    QString m_caption = QStringLiteral("Справочник");
    QList<ColumnSpec> m_columns;
};

} // namespace vorlan
