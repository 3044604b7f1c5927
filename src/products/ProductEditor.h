#pragma once

#include "data/RecordEditLock.h"
#include "platform/RowList.h"
#include "products/CatalogueChange.h"
#include "products/Restrictions.h"

#include <QString>
#include <QStringList>

namespace vorlan {

class Connection;
class DataServices;
class Prompter;
struct PickedRow;

// The header of a product as the editor's fields show it; the texts are kept as typed.
struct ProductHeader
{
    QString kod;
    QString name;
    int typeG = 0; // 0 vertical, 1 horizontal
    qint64 idSv1 = 0;
    QString nameSv1;
    qint64 idSv2 = 0;
    QString nameSv2;
    qint64 idEdIzm = 0;
    QString nameEdIzm;
    QString fCena = QStringLiteral("0");
    QString roundCena = QStringLiteral("0");
    QString u1z1;
    int u1usl = 0; // 0 "<", 1 ">", 2 "="
    QString u1z2;
    QString u1cena;
    QString koment;
};

// The restrictions of the product as the page "Ограничения" shows them, as typed: written with
// the header.
struct ProductRestrictionsText
{
    SizeBoundsText bounds;
    QString pieceWidth; // the formula of the fabric piece's width, empty for none
};

// The price fields whose formulas are tried on entry.
enum class PriceField { Price, ConditionLeft, ConditionRight, ConditionPrice };

// One product of the catalogue: the header, written on save; the composition rows and the
// links to extra conditions, written at once as they change; the product's lock.
class ProductEditor
{
public:
    enum class SaveResult { Refused, Created, Saved };

    ProductEditor(DataServices &services, Prompter &prompter);
    ~ProductEditor(); // releases the lock it took
    ProductEditor(const ProductEditor &) = delete;
    ProductEditor &operator=(const ProductEditor &) = delete;

    // Reads the product (id -1 for a new one) and locks it, or opens it read-only when
    // another window holds its lock or when the product is not there (it then says so).
    void LoadProduct(qint64 id);
    qint64 ProductID() const { return m_productId; }
    bool isNew() const { return m_productId <= 0; }
    bool readOnly() const { return m_readOnly; }
    ProductHeader &header() { return m_header; }
    const ProductHeader &header() const { return m_header; }

    ProductRestrictionsText &restrictions() { return m_restrictions; }
    // The trial of the piece width formula (in a, b and s): an empty text when it gives a
    // number or is empty.
    static QString checkPieceWidth(const QString &text);

    // Checks and writes the header and the restrictions. A new product stays open after its
    // first save (Created).
    SaveResult Save();
    // What an existing product's price rules and composition go through before they are
    // written (a preview of their effect on open orders); a change it declines is not written.
    void setChangeGuard(CatalogueChangeGuard guard) { m_guard = std::move(guard); }
    // Releases the lock when this editor took it.
    void close();

    // Pickers: on a choice the header changes (the save writes it).
    bool pickProperty(int number, const QString &propertyName);
    void clearProperty(int number);
    bool pickUnit();

    // Composition.
    static QList<ColumnSpec> compositionColumns();
    RowList LoadListTabl();
    int NewNumPP();
    qint64 AddTovar();           // the new row's ID, 0 when nothing was chosen
    bool DelTovar(qint64 rowId); // false: not deleted
    int MoveRow(const RowList &rows, int row, int delta); // the row's new index
    bool SetLetter(qint64 rowId, const QString &letter);
    bool SetFormula(qint64 rowId, const QString &formula); // false: not written
    bool SetRounding(qint64 rowId, const QString &text);

    // Trial evaluations: per composition row (in list order) and for a price field; an empty
    // text where the formula gives a number.
    QStringList checkComposition(const RowList &rows);
    QString checkPriceField(PriceField field, const QString &text);

    // Extra conditions of the product.
    static QList<ColumnSpec> conditionColumns();
    RowList LoadListDU();
    RowList allConditions();
    bool AddCondition(qint64 conditionId);
    void DelCondition(qint64 linkId);

private:
    bool loadHeader(qint64 id);
    // Runs the header's insert or update; false when no row was written.
    bool writeHeader(const QString &sql, qint64 code, qint64 rounding, qint64 *newId);

    DataServices &m_services;
    Connection &m_db;
    Prompter &m_prompter;
    RecordEditLock m_lock;
    ProductHeader m_header;
    ProductRestrictionsText m_restrictions;
    qint64 m_productId = -1;
    bool m_readOnly = false;
    CatalogueChangeGuard m_guard;
};

// The message for a letter that cannot name a variable, or an empty text when it can.
QString letterProblem(const QString &letter);

} // namespace vorlan
