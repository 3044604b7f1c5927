// The product lines of an order in the editor: the cursor over the lines as shown, the
// questions and the in-place edits. Every command writes at once through the lines' service
// (OrderLines), in one transaction, and re-reads the lines keeping the cursor by row number.
#include "order/OrderEditor.h"
#include "order/OrderLines.h"

#include "platform/NumberFormat.h"

namespace vorlan {

namespace {

// This question is asked only when a manual line (fl_auto 1) is switched to automatic calculation.
const QString kAutoWarning = QStringLiteral(
    "Переход на атоматический рачет изделия приведет\rк ОТМЕНЕ всех сделанных ручных "
    "изменений\rпо составу данной позиции изделия. ПРОДОЛЖИТЬ?");
// This question is asked only when the price of an automatically calculated line (fl_auto 0) is
// edited.
const QString kPriceWarning = QStringLiteral(
    "Ручное изменение цены изделия приведет\rк НЕВОЗМОЖНОСТИ дальнейшего автоматического "
    "расчета\rрасхода по данной позиции изделия. ПРОДОЛЖИТЬ?");

} // namespace

qint64 OrderEditor::currentLineId() const
{
    // The value is 0 when there is no cursor or the cursor lies outside the lines.
    return m_lineRow >= 0 && m_lineRow < m_lines.count() ? m_lines.id(m_lineRow) : 0;
}

double OrderEditor::lineValue(const char *field) const
{
    // The value is read at the cursor row and converted to double. Ids such as idProd and
    // id_schema are cast back from it.
    return m_lines.value(m_lineRow, QString::fromLatin1(field)).toDouble();
}

int OrderEditor::lineAuto() const
{
    // A value of 1 means the line is manual; a value of 0 means it is calculated automatically.
    return int(lineValue("fl_auto"));
}

int OrderEditor::autoIconIndex(int row) const
{
    // The icon index adds 1 for a manual line and 2 for a line with a scheme. For example, a
    // manual line with a scheme gives 3, and an automatic line without one gives 0.
    const int manual = m_lines.value(row, QStringLiteral("fl_auto")).toInt() == 1 ? 1 : 0;
    const bool scheme = m_lines.value(row, QStringLiteral("id_schema")).toLongLong() > 0;
    return manual + (scheme ? 2 : 0);
}

bool OrderEditor::lineHasScheme() const
{
    return m_lines.value(m_lineRow, QStringLiteral("id_schema")).toLongLong() > 0;
}

bool OrderEditor::linesCommandOpen() const
{
    // The rule the window enables the line's controls by, with the cursor on a line.
    return m_lineRow >= 0 && orderrules::canChangeLines(facts()).allowed();
}

void OrderEditor::loadLines()
{
    // Loading puts the cursor on the first line; refreshLines instead keeps the cursor by row
    // number.
    m_lines = m_orderId > 0 ? OrderLines(m_services).lines(m_orderId) : RowList();
    m_lineRow = m_lines.isEmpty() ? -1 : 0;
}

void OrderEditor::refreshLines()
{
    const int old = m_lineRow;
    m_lines = m_orderId > 0 ? OrderLines(m_services).lines(m_orderId) : RowList();
    m_lineRow = rowAfterRefresh(old < 0 ? 0 : old, m_lines.count(), true);
}

OrderChanges OrderEditor::setCurrentLine(int row)
{
    if (row < 0 || row >= m_lines.count() || row == m_lineRow)
        return ChangedNothing;
    // Moving the cursor reloads the line's materials, extras and replacements. Picking the row
    // that is already current does nothing.
    m_lineRow = row;
    loadMaterials();
    refreshLineExtras();
    loadReplacements();
    return ChangedMaterials | ChangedTotals | ChangedLineExtras;
}

OrderChanges OrderEditor::afterLineChange(OrderChanges changes)
{
    // The current line's id is captured before the re-read, so afterLinesRead can tell whether the
    // cursor now sits on another line, for example after a delete.
    const qint64 before = currentLineId();
    refreshLines();
    return afterLinesRead(before, changes);
}

OrderChanges OrderEditor::afterOneLineChange(qint64 line, OrderChanges changes,
                                             const std::optional<LineRestrictionCheck> &check)
{
    // The lines and the cursor stay as they are; the one line is read again in its place.
    const int row = line == currentLineId() ? m_lineRow : m_lines.rowOfId(line);
    RowList fresh = OrderLines(m_services).line(line);
    // A full re-read is used instead when the line is not in the list, when the query does not
    // return exactly one row, or when its fields differ from the list's.
    if (row < 0 || fresh.count() != 1 || fresh.fields != m_lines.fields)
        return afterLineChange(changes);
    m_lines.rows[row] = std::move(fresh.rows.first());
    // A precomputed check is used only for the current line. For any other line it is dropped, and
    // the current line is checked from the stored data.
    return afterLinesRead(currentLineId(), changes, line == currentLineId() ? check : std::nullopt);
}

OrderChanges OrderEditor::afterLinesRead(qint64 before, OrderChanges changes,
                                         const std::optional<LineRestrictionCheck> &check)
{
    // Totals are recomputed first, before the restriction mark and the materials are refreshed.
    if (changes & ChangedTotals)
        recomputeTotal();
    const bool lineMoved = currentLineId() != before;
    // Without a precomputed check, the current line's mark is read from the stored data. With one,
    // the map is updated by the same rule checkStoredLine keeps.
    if (!check)
        checkStoredLine(currentLineId());
    else if (check->violates() || check->hasOverride())
        m_lineChecks.insert(currentLineId(), *check);
    else
        m_lineChecks.remove(currentLineId());
    // When the cursor has moved to another line, its materials must be reloaded even if no
    // material changed, so the flags are widened.
    if (changes & ChangedMaterials || lineMoved) {
        refreshMaterials();
        changes |= ChangedMaterials | ChangedTotals;
    }
    if (changes & ChangedLineExtras || lineMoved) {
        refreshLineExtras();
        // Replacements are reloaded only when the line changed; edits of the same table re-read it
        // through refreshReplacements.
        if (lineMoved)
            loadReplacements();
        changes |= ChangedLineExtras;
    }
    if (changes & ChangedHeader)
        setSaved(false);
    // Every call reports ChangedLines, since the lines were read again.
    return changes | ChangedLines;
}

OrderChanges OrderEditor::pickAndAddLine()
{
    // An order that is not yet stored (id below 1) takes no lines.
    if (!editable() || m_orderId < 1)
        return ChangedNothing;
    PickRequest request;
    request.mode = KindProducts;
    const std::optional<PickedRow> row = m_prompter.pickSelection(request);
    return row ? addLine(row->id) : ChangedNothing;
}

OrderChanges OrderEditor::addLine(qint64 productId)
{
    if (!editable() || m_orderId < 1 || productId < 1)
        return ChangedNothing;
    const auto insert = [&] {
        return OrderLines(m_services).addLine(m_orderId, productId);
    };
    const std::optional<RestrictionDecision> decision = confirmRestrictions(0, insert);
    if (!decision)
        return ChangedNothing;
    {
        OrderWrite tx(*this);
        recordOverride(insert(), *decision);
        tx.commit();
    }
    // A new line has no dimensions yet: nothing to calculate. The cursor stays where it was;
    // the first line of an order becomes current.
    return afterLineChange(ChangedHeader);
}

OrderChanges OrderEditor::deleteLine()
{
    if (!linesCommandOpen())
        return ChangedNothing;
    const qint64 line = currentLineId();
    // The scheme id is read before the line goes, and the scheme-recalculation mark is cleared.
    const qint64 scheme = qint64(lineValue("id_schema"));
    unmarkSchemeRecalc(line);
    {
        OrderWrite tx(*this);
        OrderLines(m_services).remove(line, scheme);
        tx.commit();
    }
    return afterLineChange(ChangedHeader | ChangedMaterials | ChangedTotals);
}

OrderChanges OrderEditor::pickLineProduct()
{
    if (!linesCommandOpen())
        return ChangedNothing;
    PickRequest request;
    request.mode = KindProducts;
    // The picker opens on the line's current product and searches by the line's name.
    request.currentId = qint64(lineValue("idProd"));
    request.searchText = m_lines.text(m_lineRow, QStringLiteral("name"));
    const std::optional<PickedRow> row = m_prompter.pickSelection(request);
    return row ? changeProduct(row->id) : ChangedNothing;
}

OrderChanges OrderEditor::recalcCurrentLine()
{
    // The calculation reads the line from the database, so the statement before it is
    // visible to it inside the command's transaction.
    calculateCurrentLine();
    // The caller commits these flags together with its own.
    return ChangedMaterials | ChangedTotals;
}

OrderChanges OrderEditor::changeProduct(qint64 productId)
{
    if (!linesCommandOpen() || productId < 1)
        return ChangedNothing;
    const qint64 line = currentLineId();
    // The same change runs in the rolled-back trial and then for real inside the transaction.
    const auto change = [&] {
        OrderLines(m_services).changeProduct(line, productId);
        return line;
    };
    const std::optional<RestrictionDecision> decision = confirmRestrictions(line, change);
    if (!decision)
        return ChangedNothing;
    return calcCommand([&] {
        OrderWrite tx(*this);
        change();
        const OrderChanges changes = recalcCurrentLine();
        recordOverride(line, *decision);
        tx.commit();
        return afterLineChange(changes | ChangedHeader | ChangedLineExtras);
    });
}

OrderChanges OrderEditor::askLineName()
{
    if (!linesCommandOpen())
        return ChangedNothing;
    // The name currently shown is offered as the default text.
    const QString shown = m_lines.text(m_lineRow, QStringLiteral("name"));
    const std::optional<QString> name = m_prompter.input(
        QStringLiteral("Замена наименования"), QStringLiteral("Новое наименование:"), shown);
    return name ? renameLine(*name) : ChangedNothing;
}

OrderChanges OrderEditor::renameLine(const QString &name)
{
    if (!linesCommandOpen())
        return ChangedNothing;
    // The typed text is compared in its stored form, so a rename that would store the same name
    // writes nothing.
    if (OrderLines::storedName(name) == m_lines.text(m_lineRow, QStringLiteral("name")))
        return ChangedNothing;
    {
        OrderWrite tx(*this);
        OrderLines(m_services).rename(currentLineId(), name);
        tx.commit();
    }
    // Only the lines are re-read: a rename touches no materials, totals or restriction marks.
    refreshLines();
    return ChangedLines;
}

bool OrderEditor::convertTyped(const QString &text, double *value)
{
    // Either separator is taken; anything else stops the command before it writes.
    if (NumberFormat::parseNumber(text, value))
        return true;
    // The message includes the text as typed.
    m_prompter.error(QStringLiteral("\"%1\" - неверное число").arg(text));
    return false;
}

std::optional<CellEdit> OrderEditor::beginLineEdit(LineColumn column, OrderChanges *changes)
{
    // changes is reset at once, so a caller sees ChangedNothing on every early return.
    if (changes)
        *changes = ChangedNothing;
    if (!linesCommandOpen())
        return std::nullopt;
    m_editMaterial = false;
    m_editCol = int(column);
    // While this flag is true, commitLineEdit does nothing. Only the Width, Height, Kolvo and Cena
    // columns clear it when they open an edit box.
    m_editCommitted = true; // until an edit box opens
    switch (column) {
    case LineColumn::Auto: {
        // The Auto column needs no edit box: the line is switched to automatic calculation and
        // recalculated at once.
        if (lineAuto() == 1 && !m_prompter.confirm(kAutoWarning))
            return std::nullopt;
        const OrderChanges done = calcCommand([&] {
            OrderWrite tx(*this);
            // The calculation skips manual lines: the flag is cleared first.
            OrderLines(m_services).setManual(currentLineId(), false);
            const OrderChanges c = recalcCurrentLine();
            tx.commit();
            return afterLineChange(c | ChangedHeader);
        });
        if (changes)
            *changes = done;
        return std::nullopt;
    }
    case LineColumn::Name: {
        // The Name column opens the product picker in place of an edit box.
        const OrderChanges done = pickLineProduct();
        if (changes)
            *changes = done;
        return std::nullopt;
    }
    case LineColumn::Width:
    case LineColumn::Height:
    case LineColumn::Kolvo: {
        const char *field = column == LineColumn::Width    ? "a_param"
                            : column == LineColumn::Height ? "b_param"
                                                           : "kolvo";
        m_editCommitted = false;
        return CellEdit{NumberFormat::formatNumber(lineValue(field))};
    }
    case LineColumn::Cena:
        // The Cena edit marks the order unsaved and reports ChangedHeader as soon as the box
        // opens, before anything is typed.
        if (lineAuto() == 0 && !m_prompter.confirm(kPriceWarning))
            return std::nullopt;
        m_editCommitted = false;
        setSaved(false);
        if (changes)
            *changes = ChangedHeader;
        return CellEdit{NumberFormat::formatNumber(lineValue("cena"))};
    default:
        return std::nullopt;
    }
}

OrderChanges OrderEditor::commitLineEdit(const QString &text)
{
    // An opened edit is committed at most once; material edits are not handled here.
    if (m_editCommitted || m_editMaterial)
        return ChangedNothing;
    // The flag is set before parsing, so a rejected number also closes the edit.
    m_editCommitted = true;
    double v = 0;
    if (!linesCommandOpen() || !convertTyped(text, &v))
        return ChangedNothing;
    const qint64 line = currentLineId();
    // Width and Height take the in-memory path, which asks about restrictions before writing.
    if (LineColumn(m_editCol) == LineColumn::Width || LineColumn(m_editCol) == LineColumn::Height)
        return writeLineSize(line, LineColumn(m_editCol), v);
    return calcCommand([&]() -> OrderChanges {
        OrderChanges changes = ChangedHeader;
        OrderWrite tx(*this);
        switch (LineColumn(m_editCol)) {
        case LineColumn::Kolvo:
            // The quantity is written with the line's price and the scheme is marked for
            // recalculation. A price edit writes with the quantity and skips the recalculation.
            OrderLines(m_services).setQuantity(line, v, lineValue("cena"));
            markSchemeRecalc(line);
            changes |= recalcCurrentLine() | ChangedTotals;
            break;
        case LineColumn::Cena:
            OrderLines(m_services).setPrice(line, v, lineValue("kolvo"));
            changes |= ChangedTotals;
            break;
        default:
            return ChangedNothing;
        }
        tx.commit();
        return afterLineChange(changes);
    });
}

OrderChanges OrderEditor::editLine(LineColumn column, const QString &text)
{
    OrderChanges changes = ChangedNothing;
    // beginLineEdit and commitLineEdit run in one call. Columns that open no edit box return only
    // their own changes.
    if (!beginLineEdit(column, &changes))
        return changes;
    return changes | commitLineEdit(text);
}

OrderChanges OrderEditor::setCalculationOff(bool pressed)
{
    // m_header.autoCalc holds the pressed state of the calculation-off switch, so pressing it
    // again in the same state does nothing.
    if (!editable() || pressed == m_header.autoCalc)
        return ChangedNothing;
    // The switch is kept with the header and written by the save; by itself it does not mark
    // the order unsaved.
    m_header.autoCalc = pressed;
    // Switching calculation off changes only the header; switching it back on also offers to
    // recalculate every line.
    if (pressed)
        return ChangedHeader;
    return ChangedHeader | askRecalcAll();
}

OrderChanges OrderEditor::toggleScheme()
{
    if (!linesCommandOpen())
        return ChangedNothing;
    const qint64 scheme = qint64(lineValue("id_schema"));
    // A line without a scheme gets one picked and attached. A line with a scheme has it removed
    // after a question, and the line is then recalculated.
    if (scheme < 1) {
        PickRequest request;
        request.mode = KindSchemes;
        const std::optional<PickedRow> row = m_prompter.pickSelection(request);
        return row ? attachScheme(row->id) : ChangedNothing;
    }
    if (!m_prompter.confirm(QStringLiteral("Удалить схему из данного изделия?")))
        return ChangedNothing;
    const qint64 line = currentLineId();
    return calcCommand([&] {
        OrderWrite tx(*this);
        OrderLines(m_services).removeScheme(line, scheme);
        unmarkSchemeRecalc(line);
        const OrderChanges changes = recalcCurrentLine();
        tx.commit();
        return afterLineChange(changes);
    });
}

OrderChanges OrderEditor::attachScheme(qint64 catalogueSchemeId)
{
    // A line that already has a scheme is refused.
    if (!linesCommandOpen() || lineHasScheme())
        return ChangedNothing;
    const qint64 line = currentLineId();
    return calcCommand([&]() -> OrderChanges {
        OrderWrite tx(*this);
        // If attachScheme returns an id below 1, a message is shown and the command returns
        // without committing.
        if (OrderLines(m_services).attachScheme(m_orderId, m_header.numDoc, line, catalogueSchemeId)
            < 1) {
            m_prompter.info(QStringLiteral("Ошибка при загрузке схемы!"));
            return ChangedNothing;
        }
        markSchemeRecalc(line);
        const OrderChanges changes = recalcCurrentLine();
        tx.commit();
        return afterLineChange(changes | ChangedHeader);
    });
}

OrderChanges OrderEditor::schemeSaved()
{
    // The scheme is marked for recalculation before the line is recalculated.
    if (!linesCommandOpen() || !lineHasScheme())
        return ChangedNothing;
    markSchemeRecalc(currentLineId());
    return calcCommand([&] {
        OrderWrite tx(*this);
        const OrderChanges changes = recalcCurrentLine();
        tx.commit();
        return afterLineChange(changes);
    });
}

OrderChanges OrderEditor::setLineSize(qint64 line, LineColumn column, double value)
{
    // The line is found by id, and the cursor is moved to it before the write. canChangeLines is
    // asked directly because the cursor is not yet on the line.
    const int row = m_lines.rowOfId(line);
    if ((column != LineColumn::Width && column != LineColumn::Height) || row < 0
        || !orderrules::canChangeLines(facts()))
        return ChangedNothing;
    const OrderChanges moved = setCurrentLine(row);
    return moved | writeLineSize(line, column, value);
}

OrderChanges OrderEditor::writeLineSize(qint64 line, LineColumn column, double value)
{
    // Worked out once with the value typed, in memory; the question about the rules it breaks;
    // then that work written. Nothing is written when the user declines.
    const OrderLines::Size size
        = column == LineColumn::Width ? OrderLines::Size::Width : OrderLines::Size::Height;
    // The calculation input includes whether the line's scheme is marked for recalculation.
    const LineCalcInput input = calcInput(line, schemeRecalcMarked(line));
    const OrderLines::SizeChange change
        = OrderLines(m_services).workOutSize(input, size, value, !m_header.autoCalc);
    // The override stored before the change comes from the in-memory check, not from a fresh read.
    const QString before = change.check.overrideBefore();
    const std::optional<RestrictionDecision> decision
        = decideRestrictions(change.check.violations, before);
    if (!decision)
        return ChangedNothing;

    return calcCommand([&]() -> OrderChanges {
        OrderWrite tx(*this);
        // The line's calculated results are applied only when writeSize returns an outcome.
        if (const std::optional<LineCalcOutcome> outcome = OrderLines(m_services).writeSize(change))
            lineCalculated(line, *outcome, true);
        // The override is recorded only when its text changed or the user confirmed a broken rule.
        if (decision->override != before || !decision->confirmed.isEmpty())
            recordOverride(line, *decision);
        tx.commit();
        // A line no rule concerns keeps none after the write either: its mark is its override.
        std::optional<LineRestrictionCheck> check;
        if (change.check.ruleFree())
            check = LineChecks::markOf({}, decision->override);
        // Only this one line is re-read, with the mark already worked out, instead of re-reading
        // every line.
        return afterOneLineChange(line, ChangedHeader | ChangedMaterials | ChangedTotals, check);
    });
}

} // namespace vorlan
