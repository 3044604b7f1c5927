/*
 * Edits one blind product of the catalogue. LoadProduct takes the record lock and reads the header
 * and restrictions into memory, where the pickers and fields change them; Save checks them and
 * writes header and restrictions in one transaction. Composition rows (goods with a letter, a
 * quantity formula and a precision) and links to extra conditions are written at once by their own
 * commands, so they need a saved product. Deleting rows, setting their letter, formula or
 * precision, and saving an existing product go through m_guard by writeChange. The trial checks
 * run formulas on sample variables and write nothing.
 */
#include "products/ProductEditor.h"

#include "data/DataServices.h"
#include "platform/NumberFormat.h"
#include "platform/Prompter.h"
#include "products/ConditionVars.h"
#include "products/DbLookupTables.h"
#include "products/FormulaCheck.h"

namespace vorlan {

namespace {
const QString kRequired = QStringLiteral("Не заполнены обязательные поля!");

// Trims before parsing, so " 12 " gives 12, while "", "1.5" or "12a" give nullopt.
std::optional<qint64> integerText(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// The rows of the composition list for a trial evaluation, with sample goods properties.
CompositionRows trialComposition(const RowList &rows)
{
    // Builds the rows for the trial evaluation from each row's letter, quantity formula and
    // precision, in list order.
    CompositionRows composition;
    composition.reserve(rows.count());
    for (int r = 0; r < rows.count(); ++r) {
        // A NULL precision, which SetRounding stores for an empty text, goes as nullopt, kept
        // apart from a precision of 0.
        const QVariant tochnost = rows.value(r, QStringLiteral("tochnost"));
        composition << sampleCompositionRow(
            rows.text(r, QStringLiteral("bukva")), rows.text(r, QStringLiteral("kolvoSTR")),
            tochnost.isNull() ? std::nullopt : std::optional<int>(tochnost.toInt()));
    }
    return composition;
}
} // namespace

// An empty letter is accepted: the row simply names no variable.
QString letterProblem(const QString &letter)
{
    if (letter.isEmpty())
        return {};
    const QChar first = letter.at(0);
    // Only the first character is tested, and only lowercase Latin passes, so "A1" or "1a" are
    // refused while "x1" is accepted.
    if (first < QLatin1Char('a') || first > QLatin1Char('z'))
        return QStringLiteral("Ошибка в имени переменной!\rПеременная должна начинаться с буквы!");
    // The comparison is exact, so "p4" or "ab" pass and only these seven names count as taken.
    for (const char *taken : {"a", "b", "s", "w", "p1", "p2", "p3"}) {
        if (letter == QLatin1String(taken))
            return QStringLiteral("Переменная занята!");
    }
    return {};
}

// The lock is only set up for products here; nothing is taken until LoadProduct.
ProductEditor::ProductEditor(DataServices &services, Prompter &prompter)
    : m_services(services)
    , m_db(services.connection())
    , m_prompter(prompter)
    , m_lock(services, LockCatalogueElement, KindProducts)
{
}

// The lock goes with the editor.
ProductEditor::~ProductEditor() = default;

// Every field is reset first, so loading id -1 after another product leaves a blank, writable
// header with the struct's defaults.
void ProductEditor::LoadProduct(qint64 id)
{
    m_productId = id;
    m_header = ProductHeader();
    m_restrictions = ProductRestrictionsText();
    m_readOnly = false;
    if (id <= 0)
        return;
    // A refused lock still loads the product, only read-only.
    m_readOnly = !m_lock.take(id);
    if (!loadHeader(id)) {
        // Nothing to edit: a save would write empty fields over whatever the ID names.
        m_readOnly = true;
        m_lock.refuseMissingRecord(m_prompter);
        return;
    }
    // Restrictions are read only once the header row is found.
    const ProductRestrictions r = Restrictions(m_db).product(id);
    m_restrictions.bounds = boundsText(r.bounds);
    m_restrictions.pieceWidth = r.pieceWidthFormula;
}

QString ProductEditor::checkPieceWidth(const QString &text)
{
    // Empty answer from formulaProblem means the formula evaluated; otherwise it is wrapped as a
    // hint.
    const QString answer = formulaProblem(text, sampleVars(false, false));
    return answer.isEmpty() ? QString() : formulaHint(answer);
}

// Returns false when no row has the ID, leaving m_header at its reset values.
bool ProductEditor::loadHeader(qint64 id)
{
    // A product whose unit was deleted still opens, without a unit, so that one can be chosen.
    Query q = m_db.query(QStringLiteral("SELECT T1.*, tOKEI.ID as BasEiID, tOKEI.name as BasEiT "
                                        "FROM t_PIn1Product T1 LEFT JOIN tOKEI ON "
                                        "(T1.id_edIzm=tOKEI.ID) WHERE (T1.ID=:pID);"));
    q.bindInt(QStringLiteral(":pID"), id);
    q.exec();
    if (!q.next())
        return false;
    ProductHeader &h = m_header;
    h.kod = q.toText(QStringLiteral("Kod"));
    h.name = q.toText(QStringLiteral("Name"));
    // Any nonzero stored value shows as 1, so the field only ever holds 0 or 1.
    h.typeG = q.toInt(QStringLiteral("typeG")) == 0 ? 0 : 1;
    h.idSv1 = q.toInt(QStringLiteral("id_sv1"));
    h.nameSv1 = q.toText(QStringLiteral("name_sv1"));
    h.idSv2 = q.toInt(QStringLiteral("id_sv2"));
    h.nameSv2 = q.toText(QStringLiteral("name_sv2"));
    // With the unit row gone, BasEiID is NULL and idEdIzm stays 0, so Save refuses until a unit is
    // picked again.
    h.idEdIzm = q.isNull(QStringLiteral("BasEiID")) ? 0 : q.toInt(QStringLiteral("id_edIzm"));
    h.nameEdIzm = q.toText(QStringLiteral("BasEiT"));
    h.fCena = q.toText(QStringLiteral("fCena"));
    // Held as text for editing and parsed back to an integer by Save.
    h.roundCena = QString::number(q.toInt(QStringLiteral("roundCena")));
    h.u1z1 = q.toText(QStringLiteral("u1_z1"));
    h.u1usl = int(q.toInt(QStringLiteral("u1_usl")));
    h.u1z2 = q.toText(QStringLiteral("u1_z2"));
    h.u1cena = q.toText(QStringLiteral("u1_cena"));
    h.koment = q.toText(QStringLiteral("koment"));
    return true;
}

void ProductEditor::close()
{
    m_lock.release();
}

// Checks run in this order and stop at the first failure: read-only, name and unit, rounding,
// restriction bounds, code; nothing is written before all pass.
ProductEditor::SaveResult ProductEditor::Save()
{
    ProductHeader &h = m_header;
    if (m_readOnly)
        return SaveResult::Refused;
    // A name of spaces counts as empty.
    if (h.name.trimmed().isEmpty() || h.idEdIzm <= 0) {
        m_prompter.info(kRequired);
        return SaveResult::Refused;
    }
    const std::optional<qint64> rounding = integerText(h.roundCena);
    if (!rounding) {
        m_prompter.info(QStringLiteral("Количество знаков при округлении цены должно быть целым "
                                       "числом!"));
        return SaveResult::Refused;
    }
    QString boundsProblem;
    const std::optional<SizeBounds> bounds = parseBounds(m_restrictions.bounds, &boundsProblem);
    if (!bounds) {
        m_prompter.info(QStringLiteral("Ограничения изделия: ") + boundsProblem);
        return SaveResult::Refused;
    }
    // Read before the write, since a created product sets m_productId only after it.
    const bool existed = !isNew();
    std::optional<qint64> code;
    // An empty code on a new product is filled from NextProductCode inside the write; a typed code
    // must be an integer.
    if (h.kod.trimmed().isEmpty()) {
        // Only a new product is numbered; an existing one keeps the code it is known by.
        if (existed) {
            m_prompter.info(QStringLiteral("Не заполнен код изделия!"));
            return SaveResult::Refused;
        }
    } else {
        code = integerText(h.kod);
        if (!code) {
            m_prompter.info(QStringLiteral("Код изделия должен быть целым числом!"));
            return SaveResult::Refused;
        }
    }

    // Each column, assignment and value list is written ending in ", " and goes through closeList
    // before it enters the statement.
    QString sql;
    if (existed) {
        const QString assignments = QStringLiteral(
            "kod=:pKod, name=:pName, koment=:pKoment, typeG=:pTypeG, id_sv1=:pSvID1, "
            "id_sv2=:pSvID2, name_sv1=:pSvName1, name_sv2=:pSvName2, "
            "fCena=:pCenaStr, roundCena=:pRoundCena, id_edIzm=:pBasEI, "
            "u1_z1=:pU1_z1, u1_z2=:pU1_z2, u1_cena=:pU1_CENA, u1_usl=:pU1_usl, ");
        sql = QStringLiteral("UPDATE t_PIn1Product SET ") + closeList(assignments)
              + QStringLiteral(" WHERE ID=:pID;");
    } else {
        const QString columns = QStringLiteral(
            "Kod, Name, koment, typeG, id_sv1, id_sv2, name_sv1, name_sv2, fCena, roundCena, "
            "id_edIzm, u1_z1, u1_z2, u1_cena, u1_usl, ");
        const QString values
            = QStringLiteral(":pKod, :pName, :pKoment, :pTypeG, :pSvID1, :pSvID2, :pSvName1, "
                             ":pSvName2, :pCenaStr, :pRoundCena, :pBasEI, :pU1_z1, :pU1_z2, "
                             ":pU1_CENA, :pU1_usl, ");
        sql = QStringLiteral("INSERT INTO t_PIn1Product ") + QStringLiteral("(")
              + closeList(columns) + QStringLiteral(")") + QStringLiteral(" VALUES ")
              + QStringLiteral("(") + closeList(values) + QStringLiteral(");");
    }

    // The next code and the row that takes it are written in one step; a message waits until
    // the step is over.
    qint64 newId = 0;
    // Returns whether the header row was written; the restrictions and the log entry follow only
    // then, and commit happens only when all three ran.
    const auto write = [&] {
        bool written = false;
        {
            Transaction tx(m_db);
            // Taking the code inside the transaction keeps the number and the row that uses it in
            // the same commit.
            if (!code)
                code = m_services.NextProductCode();
            written = writeHeader(sql, *code, *rounding, &newId);
            if (written) {
                ProductRestrictions restrictions;
                restrictions.bounds = *bounds;
                restrictions.pieceWidthFormula = m_restrictions.pieceWidth.trimmed();
                // A new product's restrictions are keyed by the ID the insert returned, since
                // m_productId is still -1 here.
                Restrictions(m_db).saveProduct(existed ? m_productId : newId, restrictions);
                // The logged text is the product name cut to 255 characters.
                m_services.LogUserAction(
                    620, *code,
                    existed ? QStringLiteral("СОХРАНЕН элемент справочника жалюзей")
                            : QStringLiteral("СОЗДАН элемент справочника жалюзей"),
                    h.name.left(255));
                tx.commit();
            }
        }
        // The message is shown only after the transaction's scope has closed.
        if (!written)
            m_prompter.info(QStringLiteral("Ошибка при сохранении элемента справочника!"));
        return written;
    };
    // The price rules of a product that orders already use are seen through the guard.
    if (!(existed ? writeChange(m_guard, {m_productId, 0, write}) : write()))
        return SaveResult::Refused;
    // The generated code is put back into the field, so a second save of the same product finds a
    // code and updates it.
    h.kod = QString::number(*code);
    if (existed)
        return SaveResult::Saved;
    // From here isNew is false: the next Save updates this row, and the composition and condition
    // commands start working.
    m_productId = newId;
    return SaveResult::Created;
}

// The statement is the one Save built: an UPDATE for an existing product, otherwise an INSERT.
bool ProductEditor::writeHeader(const QString &sql, qint64 code, qint64 rounding, qint64 *newId)
{
    const ProductHeader &h = m_header;
    const bool existed = !isNew();
    // Only an insert is prepared with insertQuery, which execInsert needs to return the new ID.
    Query q = existed ? m_db.query(sql) : m_db.insertQuery(sql);
    q.bindInt(QStringLiteral(":pKod"), code);
    // :pID appears only in the UPDATE text, so it is bound only then.
    if (existed)
        q.bindInt(QStringLiteral(":pID"), m_productId);
    q.bindText(QStringLiteral(":pName"), h.name);
    q.bindText(QStringLiteral(":pKoment"), h.koment);
    q.bindInt(QStringLiteral(":pTypeG"), h.typeG);
    q.bindInt(QStringLiteral(":pSvID1"), h.idSv1);
    q.bindInt(QStringLiteral(":pSvID2"), h.idSv2);
    q.bindText(QStringLiteral(":pSvName1"), h.nameSv1);
    q.bindText(QStringLiteral(":pSvName2"), h.nameSv2);
    q.bindText(QStringLiteral(":pCenaStr"), h.fCena);
    q.bindInt(QStringLiteral(":pRoundCena"), rounding);
    q.bindInt(QStringLiteral(":pBasEI"), h.idEdIzm);
    q.bindText(QStringLiteral(":pU1_z1"), h.u1z1);
    q.bindText(QStringLiteral(":pU1_z2"), h.u1z2);
    q.bindText(QStringLiteral(":pU1_CENA"), h.u1cena);
    q.bindInt(QStringLiteral(":pU1_usl"), h.u1usl);
    if (existed) {
        // A product that is no longer there takes no update: that is no save.
        q.exec();
        return q.rowsAffected() > 0;
    }
    // A failed insert gives ID 0 and so false; Save then shows its message and does not commit.
    try {
        *newId = q.execInsert();
    } catch (const DbError &) {
        *newId = 0;
    }
    return *newId > 0;
}

// Number 1 picks the first property slot; any other number the second.
bool ProductEditor::pickProperty(int number, const QString &propertyName)
{
    PickRequest request;
    request.mode = 21;
    request.currentId = number == 1 ? m_header.idSv1 : m_header.idSv2;
    request.propertyNumber = number;
    request.caption = QStringLiteral("Свойство: ") + propertyName;
    const std::optional<PickedRow> row = m_prompter.pickSelection(request);
    // A cancelled pick leaves the header unchanged.
    if (!row)
        return false;
    (number == 1 ? m_header.idSv1 : m_header.idSv2) = row->id;
    (number == 1 ? m_header.nameSv1 : m_header.nameSv2) = row->name;
    return true;
}

// Same slot choice as pickProperty: 1 is the first, anything else the second.
void ProductEditor::clearProperty(int number)
{
    (number == 1 ? m_header.idSv1 : m_header.idSv2) = 0;
    (number == 1 ? m_header.nameSv1 : m_header.nameSv2).clear();
}

// The chosen unit's ID and name replace the header's; Save writes them.
bool ProductEditor::pickUnit()
{
    PickRequest request;
    request.mode = 2;
    request.currentId = m_header.idEdIzm;
    const std::optional<PickedRow> row = m_prompter.pickSelection(request);
    if (!row)
        return false;
    m_header.idEdIzm = row->id;
    m_header.nameEdIzm = row->name;
    return true;
}

// The ID column is listed with no caption and width 0.
QList<ColumnSpec> ProductEditor::compositionColumns()
{
    return {{QStringLiteral("ID"), QString(), 0, true},
            {QStringLiteral("numPP"), QStringLiteral("№"), 3},
            {QStringLiteral("kod"), QStringLiteral("Код"), 6},
            {QStringLiteral("name"), QStringLiteral("Наименование (p1, p2, p3)"), 25},
            {QStringLiteral("bukva"), QStringLiteral("Перем."), 5, false, true},
            {QStringLiteral("kolvoSTR"), QStringLiteral("Количество/Формула"), 31},
            {QStringLiteral("tochnost"), QStringLiteral("T"), 2}};
}

// An inner join with tTovar, so a row whose goods are gone is not listed; ordering by numPP is
// what MoveRow swaps.
RowList ProductEditor::LoadListTabl()
{
    if (isNew())
        return {};
    return loadRows(m_db,
                    QStringLiteral("SELECT T1.ID, numPP, tTovar.kod, tTovar.name, bukva, "
                                   "kolvoSTR, tochnost FROM t_PIn1ProductTab T1, tTovar "
                                   "WHERE ((T1.id_product=:pID_Product) AND "
                                   "(T1.id_tovar=tTovar.ID)) ORDER BY numPP;"),
                    {{QStringLiteral(":pID_Product"), m_productId}});
}

// One past the highest number in use: rows numbered 1, 2 and 5 give 6, and no rows give 1.
int ProductEditor::NewNumPP()
{
    if (isNew())
        return 1;
    Query q = m_db.query(
        QStringLiteral("SELECT MAX(numPP) FROM t_PIn1ProductTab WHERE id_product=:pID_Product;"));
    q.bindInt(QStringLiteral(":pID_Product"), m_productId);
    q.exec();
    return q.next() && !q.isNull(0) ? int(q.toInt(0)) + 1 : 1;
}

// The new row holds only product, number and goods; its letter, formula and precision are set
// later by their own commands.
qint64 ProductEditor::AddTovar()
{
    if (isNew() || m_readOnly)
        return 0;
    PickRequest request;
    request.mode = KindGoods;
    const std::optional<PickedRow> goods = m_prompter.pickCatalogue(request);
    // A cancelled pick or an ID of 0 or less adds nothing.
    if (!goods || goods->id <= 0)
        return 0;
    // Numbering and insert share one transaction, so the number read is the one written.
    Transaction tx(m_db);
    const int numPP = NewNumPP();
    Query q = m_db.insertQuery(QStringLiteral("INSERT INTO t_PIn1ProductTab ")
                               + QStringLiteral("(id_product, numPP, id_tovar)")
                               + QStringLiteral(" VALUES ")
                               + QStringLiteral("(:pID_Product, :pNumPP, :pID_Tovar);"));
    q.bindInt(QStringLiteral(":pID_Product"), m_productId);
    q.bindInt(QStringLiteral(":pNumPP"), numPP);
    q.bindInt(QStringLiteral(":pID_Tovar"), goods->id);
    const qint64 id = q.execInsert();
    tx.commit();
    return id;
}

// Remaining rows keep their numbers, so a delete leaves a gap in numPP.
bool ProductEditor::DelTovar(qint64 rowId)
{
    if (m_readOnly)
        return false;
    return writeChange(
        m_guard, {m_productId, 0, [&] {
                      m_db.query(QStringLiteral("DELETE FROM t_PIn1ProductTab WHERE ID=:pID;"))
                          .bindInt(QStringLiteral(":pID"), rowId)
                          .exec();
                      return true;
                  }});
}

// Swaps the numPP values of the row and its neighbour at row + delta; e.g. list indexes 1 and 2
// with numbers 2 and 5 become 5 and 2, so the lower row now sorts first.
int ProductEditor::MoveRow(const RowList &rows, int row, int delta)
{
    const int other = row + delta;
    // Any index outside the list, or a list of fewer than two rows, leaves things as they are and
    // returns the same index.
    if (m_readOnly || rows.count() < 2 || row < 0 || row >= rows.count() || other < 0
        || other >= rows.count())
        return row;
    const auto setNum = [this](qint64 value, qint64 id) {
        m_db.query(QStringLiteral("UPDATE t_PIn1ProductTab SET numPP=:pNumPP WHERE ID=:pID;"))
            .bindInt(QStringLiteral(":pNumPP"), value)
            .bindInt(QStringLiteral(":pID"), id)
            .exec();
    };
    const qint64 numHere = rows.value(row, QStringLiteral("numPP")).toLongLong();
    const qint64 numThere = rows.value(other, QStringLiteral("numPP")).toLongLong();
    // Both updates commit together, so the two rows never share or lose a number.
    Transaction tx(m_db);
    setNum(numThere, rows.id(row));
    setNum(numHere, rows.id(other));
    tx.commit();
    return other;
}

// The letter is checked before the guard is asked, so a taken or malformed name never reaches
// writeChange.
bool ProductEditor::SetLetter(qint64 rowId, const QString &letter)
{
    if (m_readOnly)
        return false;
    const QString problem = letterProblem(letter);
    if (!problem.isEmpty()) {
        m_prompter.info(problem);
        return false;
    }
    return writeChange(m_guard,
                       {m_productId, 0, [&] {
                            Query q = m_db.query(QStringLiteral(
                                "UPDATE t_PIn1ProductTab SET bukva=:pBukva WHERE ID=:pID;"));
                            q.bindText(QStringLiteral(":pBukva"), letter);
                            q.bindInt(QStringLiteral(":pID"), rowId);
                            q.exec();
                            return true;
                        }});
}

// The formula is written as typed; checkComposition is what tries it.
bool ProductEditor::SetFormula(qint64 rowId, const QString &formula)
{
    if (m_readOnly)
        return false;
    return writeChange(m_guard, {m_productId, 0, [&] {
                                     Query q = m_db.query(QStringLiteral(
                                         "UPDATE t_PIn1ProductTab SET kolvoSTR=:pKolvoStr WHERE "
                                         "ID=:pID;"));
                                     q.bindText(QStringLiteral(":pKolvoStr"), formula);
                                     q.bindInt(QStringLiteral(":pID"), rowId);
                                     q.exec();
                                     return true;
                                 }});
}

// Blank text stores NULL, "2" stores 2, and "x" is refused with a message.
bool ProductEditor::SetRounding(qint64 rowId, const QString &text)
{
    if (m_readOnly)
        return false;
    if (text.trimmed().isEmpty()) {
        return writeChange(m_guard, {m_productId, 0, [&] {
                                         m_db.query(QStringLiteral("UPDATE t_PIn1ProductTab SET "
                                                                   "tochnost=NULL WHERE ID=:pID;"))
                                             .bindInt(QStringLiteral(":pID"), rowId)
                                             .exec();
                                         return true;
                                     }});
    }
    const std::optional<qint64> digit = integerText(text);
    if (!digit) {
        m_prompter.info(QStringLiteral("Точность должна быть целым числом!"));
        return false;
    }
    return writeChange(m_guard, {m_productId, 0, [&] {
                                     Query q = m_db.query(QStringLiteral(
                                         "UPDATE t_PIn1ProductTab SET tochnost=:pTochnost WHERE "
                                         "ID=:pID;"));
                                     q.bindInt(QStringLiteral(":pTochnost"), *digit);
                                     q.bindInt(QStringLiteral(":pID"), rowId);
                                     q.exec();
                                     return true;
                                 }});
}

// The hints follow the rows by index, one per row.
QStringList ProductEditor::checkComposition(const RowList &rows)
{
    QStringList hints;
    if (rows.isEmpty())
        return hints;
    // The variables of every value of the product's conditions: whichever value the order
    // line chooses, its variables are among these.
    DbLookupTables tables(m_db);
    // The sample input carries the product's condition variables and the lookup tables, so
    // formulas using them can evaluate.
    const CompositionResult result = EvaluateComposition(
        trialComposition(rows),
        sampleCompositionInput(LoadProductVarsDV(m_db, m_productId), &tables));
    for (int r = 0; r < rows.count(); ++r)
        hints << compositionHint(rows.text(r, QStringLiteral("kolvoSTR")), result.rows.at(r));
    return hints;
}

QString ProductEditor::checkPriceField(PriceField field, const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    // The price formulas see the composition's letters, not the extra-condition variables.
    TVarArray vars = sampleVars(field != PriceField::Price, false);
    // The letters come from the composition as stored in the database, not from an unsaved list.
    vars += EvaluateComposition(trialComposition(LoadListTabl()), sampleCompositionInput()).letters;
    const QString answer = formulaProblem(text, vars);
    return answer.isEmpty() ? QString() : formulaHint(answer);
}

QList<ColumnSpec> ProductEditor::conditionColumns()
{
    return {{QStringLiteral("ID"), QString(), 0, true},
            {QStringLiteral("NameDu"), QStringLiteral("Наименование"), 30}};
}

RowList ProductEditor::LoadListDU()
{
    if (isNew())
        return {};
    // The link with show_one set comes first, then the others by ID.
    return loadRows(m_db,
                    QStringLiteral("SELECT t_PIn1DUSpr.ID, t_PIn1DUName.NameDu FROM t_PIn1DUSpr, "
                                   "t_PIn1DUName WHERE ((t_PIn1DUSpr.id_product=:pProdID) AND "
                                   "(t_PIn1DUSpr.id_du=t_PIn1DUName.ID)) "
                                   "ORDER BY t_PIn1DUSpr.show_one DESC, t_PIn1DUSpr.ID;"),
                    {{QStringLiteral(":pProdID"), m_productId}});
}

RowList ProductEditor::allConditions()
{
    return loadRows(m_db, QStringLiteral("SELECT ID, NameDu FROM t_PIn1DUName ORDER BY ID;"));
}

// A duplicate link returns false without a message; the early return leaves the transaction
// uncommitted.
bool ProductEditor::AddCondition(qint64 conditionId)
{
    if (isNew() || m_readOnly || conditionId <= 0)
        return false;
    try {
        Transaction tx(m_db);
        {
            Query q = m_db.query(QStringLiteral("SELECT * FROM t_PIn1DUSpr WHERE "
                                                "((id_product=:pProdID) AND (id_du=:pDuID));"));
            q.bindInt(QStringLiteral(":pProdID"), m_productId);
            q.bindInt(QStringLiteral(":pDuID"), conditionId);
            q.exec();
            if (q.next())
                return false;
        }
        // The first link of a product is the one marked show_one.
        const bool first = LoadListDU().isEmpty();
        Query ins
            = m_db.query(QStringLiteral("INSERT INTO t_PIn1DUSpr (id_product, id_du")
                         + (first ? QStringLiteral(" ,show_one") : QString())
                         + QStringLiteral(") VALUES (:pProdID, :pDuID")
                         + (first ? QStringLiteral(", 1") : QString()) + QStringLiteral(");"));
        ins.bindInt(QStringLiteral(":pProdID"), m_productId);
        ins.bindInt(QStringLiteral(":pDuID"), conditionId);
        ins.exec();
        tx.commit();
    } catch (const DbError &) {
        m_prompter.info(QStringLiteral("Ошибка при добавлении параметра!"));
        return false;
    }
    return true;
}

void ProductEditor::DelCondition(qint64 linkId)
{
    if (m_readOnly)
        return;
    try {
        Transaction tx(m_db);
        m_db.query(QStringLiteral("DELETE FROM t_PIn1DUSpr WHERE ID=:pID;"))
            .bindInt(QStringLiteral(":pID"), linkId)
            .exec();
        // After the delete the first remaining link is marked show_one: if the marked link stays,
        // it is still first and is marked again; if it was the deleted one, the link with the
        // lowest ID takes the mark.
        const RowList links = LoadListDU();
        if (!links.isEmpty()) {
            m_db.query(QStringLiteral("UPDATE t_PIn1DUSpr SET show_one=1 WHERE ID=:pID;"))
                .bindInt(QStringLiteral(":pID"), links.id(0))
                .exec();
        }
        tx.commit();
    } catch (const DbError &) {
        // The command ends without a word; the list shows what the database holds.
    }
}

} // namespace vorlan
