/*
 * Drives the order window over a database prepared by LineFixture and checks its side areas: the
 * replacement table, the condition combo box with its floating panel, the explanation panel with
 * the material tool tips, the recalculation progress, and the storno service, installation and
 * price type. SetUp builds a blind whose chain quantity depends on a variable h carried by values
 * of its single shown condition, plus a second line whose product has no conditions. Each test
 * opens the window on m_order, acts through its widgets and answers queued in m_prompter, then
 * reads the stored material rows back.
 */
#include "OrderWindowFixture.h"

using namespace vorlan;
using namespace vorlan::test;

namespace {

// A product of a fabric, a cord and a chain whose length comes from the single condition, with
// two further conditions for the floating panel; a second line of a product without any.
class OrderWindowExtrasTest : public WindowFixture<LineFixture>
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // A skipped base set-up leaves no database, so nothing may be inserted.
        if (IsSkipped())
            return;
        // The second argument comes back as the price in the material rows: 10 for the cord, 30
        // for the chain.
        m_cord = goods(QStringLiteral("Шнур"), 10);
        m_chain = goods(QStringLiteral("Цепь"), 30);
        m_service = goods(QStringLiteral("Монтаж"), 500);
        m_blind = product(QStringLiteral("Римская штора"));
        // With two items on m_line the rows give fabric 1 × 2 and cord 2 × 2 = 4. The chain gets
        // (h + 1) × 2, and only once a chosen value defines h.
        compositionRow(m_blind, 1, m_fabric, QStringLiteral("1"));
        compositionRow(m_blind, 2, m_cord, QStringLiteral("2"));
        compositionRow(m_blind, 3, m_chain, QStringLiteral("h+1"));
        // Only this condition has showOne set to 1, so it fills the window's own combo box; the
        // other two appear in the floating panel's grid.
        const qint64 control = condition(QStringLiteral("Управление"), 1);
        // The left value gives h = 0 and the right one h = 2, hence a chain of 2 or 6.
        m_left = value(control, QStringLiteral("Слева"), QStringLiteral("0"));
        m_right = value(control, QStringLiteral("Справа"), QStringLiteral("2"));
        const qint64 colour = condition(QStringLiteral("Цвет"), 0);
        value(colour, QStringLiteral("Белый"));
        const qint64 mount = condition(QStringLiteral("Крепление"), 0);
        value(mount, QStringLiteral("Потолок"));
        m_wall = value(mount, QStringLiteral("Стена"));
        // m_line is row 0 of the line grid and m_second row 1, the line the down arrows move to.
        m_line = productLine(m_blind, 1000, 1000, 2);
        m_second = productLine(m_roller, 500, 500, 1);
    }
    qint64 condition(const QString &name, int showOne)
    {
        return productCondition(m_blind, name, showOne);
    }
    // A value of a condition; with h it gives the composition the variable h.
    qint64 value(qint64 conditionId, const QString &name, const QString &h = {})
    {
        const qint64 id = conditionValue(conditionId, name);
        if (!h.isEmpty())
            valueVariable(id, QStringLiteral("h"), h);
        return id;
    }
    // Reads every chosen condition value in the table in id order, whatever line it belongs to.
    QList<qint64> chosenValues()
    {
        QList<qint64> ids;
        for (const QVariantList &row :
             loadRows(db(), QStringLiteral("SELECT id_DU_Znach FROM t_PIn1DUDoc ORDER BY ID;"))
                 .rows)
            ids << row.value(0).toLongLong();
        return ids;
    }
    static QStringList items(const QComboBox *combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    // Where the grid's delegate puts ink in a cell (black text on white), relative to the cell.
    static QRect inkOf(QTableView *grid, const QModelIndex &index)
    {
        const QRect cell = grid->visualRect(index);
        QImage image(cell.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), cell.size());
        option.font = grid->font();
        option.palette.setColor(QPalette::Text, Qt::black);
        option.palette.setColor(QPalette::Base, Qt::white);
        option.state = QStyle::State_Enabled;
        option.widget = grid;
        {
            // The painter lives in its own block so that it finishes before the pixels are read.
            QPainter painter(&image);
            grid->itemDelegateForIndex(index)->paint(&painter, option, index);
        }
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        return ink;
    }
    // Returns -1 when no row holds the name in that column.
    int rowOfName(QTableView *grid, int column, const QString &name)
    {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, column).data().toString() == name)
                return r;
        return -1;
    }

    qint64 m_cord = 0, m_chain = 0, m_service = 0, m_blind = 0, m_left = 0, m_right = 0, m_wall = 0,
           m_line = 0, m_second = 0;
};

using Rows = QList<QVariantList>;

TEST_P(OrderWindowExtrasTest, TheReplacementTabDropsSwapsAndBringsBackAMaterial)
{
    TfrmDOCZakaz *w = openWindow(m_order);
    w->PageControlDOC->setCurrentIndex(2);
    QTableView *grid = w->TabTZ;
    QAbstractItemModel *rows = grid->model();
    EXPECT_EQ(w->LabNameProdTZ->text(), QStringLiteral("Римская штора"));
    EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Расчетный материал"));
    EXPECT_EQ(rows->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Действительный материал"));
    EXPECT_TRUE(w->btnAddTZ->isEnabled());
    EXPECT_FALSE(w->btnDelTZ->isEnabled());

    // A double click on the empty table adds a row: it drops its material from the line at once
    // and shows "НЕТ" 50 pixels in.
    m_prompter.answerPick(PickedRow{m_fabric, QStringLiteral("Ткань Лён")});
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(m_prompter.pickRequests().back().mode, int(KindGoods));
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Ткань Лён"));
    // Only the cord stays on the line: 2 per blind × 2 blinds = 4 at 10, 40 in all.
    EXPECT_EQ(materialRows(m_line), (Rows{{m_cord, 4.0, 10.0, 40.0, 0}}));
    const QRect dropped = inkOf(grid, rows->index(0, 1));
    // The placeholder starts between 50 and 55 pixels in, and below the cell's top edge.
    EXPECT_GE(dropped.left(), 50);
    EXPECT_LT(dropped.left(), 56);
    EXPECT_GE(dropped.top(), 2);
    EXPECT_TRUE(w->btnDelTZ->isEnabled());

    // A double click on the actual material's column chooses it: the fabric comes back as it.
    const QModelIndex actual = rows->index(0, 1);
    m_prompter.answerPick(PickedRow{m_tube, QStringLiteral("Труба 25")});
    const QPoint inCell = grid->visualRect(actual).center();
    // A single click first makes the actual cell current, so the double click acts on that column.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, inCell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, inCell);
    EXPECT_EQ(rows->index(0, 1).data().toString(), QStringLiteral("Труба 25"));
    // The tube takes the fabric's quantity of 2, which at 80 is 160.
    EXPECT_EQ(materialRows(m_line),
              (Rows{{m_tube, 2.0, 80.0, 160.0, 0}, {m_cord, 4.0, 10.0, 40.0, 0}}));
    EXPECT_LT(inkOf(grid, rows->index(0, 1)).left(), 50) << "the name, not \"НЕТ\"";

    // The arrows walk through the lines with the table.
    w->btnDownTZ->click();
    // The second line has no replacements, and as the last line it disables the down arrow.
    EXPECT_EQ(w->LabNameProdTZ->text(), QStringLiteral("Рулонная штора"));
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_FALSE(w->btnDelTZ->isEnabled());
    EXPECT_FALSE(w->btnDownTZ->isEnabled());
    w->btnUpTZ->click();
    EXPECT_EQ(w->LabNameProdTZ->text(), QStringLiteral("Римская штора"));
    ASSERT_EQ(rows->rowCount(), 1);

    // "Удалить строку/значение": first the actual material goes, then the row.
    w->btnDelTZ->click();
    // The first delete only clears the actual material, so the row stays and the placeholder is
    // drawn 50 pixels or more in again.
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_GE(inkOf(grid, rows->index(0, 1)).left(), 50);
    EXPECT_EQ(materialRows(m_line), (Rows{{m_cord, 4.0, 10.0, 40.0, 0}}));
    // The second delete removes the row itself, and the fabric returns to the line as its
    // calculated 2 × 250 = 500.
    w->btnDelTZ->click();
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_EQ(materialRows(m_line),
              (Rows{{m_fabric, 2.0, 250.0, 500.0, 0}, {m_cord, 4.0, 10.0, 40.0, 0}}));
    EXPECT_FALSE(w->btnDelTZ->isEnabled());

    // Choosing the cord through the add button drops it from the line in turn, leaving only the
    // fabric.
    m_prompter.answerPick(PickedRow{m_cord, QStringLiteral("Шнур")});
    w->btnAddTZ->click();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Шнур"));
    EXPECT_EQ(materialRows(m_line), (Rows{{m_fabric, 2.0, 250.0, 500.0, 0}}));
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderWindowExtrasTest, TheConditionsOfTheLineInItsPanelAndTheFloatingOne)
{
    TfrmDOCZakaz *w = openWindow(m_order);
    EXPECT_EQ(w->NameDU_ONE->text(), QStringLiteral("Управление"));
    EXPECT_EQ(items(w->cbDU_ONE), (QStringList{QStringLiteral("НЕТ"), QStringLiteral("Слева"),
                                               QStringLiteral("Справа")}));
    EXPECT_EQ(w->cbDU_ONE->currentIndex(), 0);
    EXPECT_TRUE(w->btnDU->isEnabled());
    EXPECT_FALSE(w->PanDopPar->isVisible());

    // Picking a value stores it and recalculates the line with its variable.
    w->cbDU_ONE->setCurrentIndex(2);
    EXPECT_EQ(chosenValues(), QList<qint64>{m_right});
    EXPECT_EQ(materialRows(m_line).back(), (QVariantList{m_chain, 6.0, 30.0, 180.0, 0}))
        << "h = 2: (h + 1) × 2";
    EXPECT_TRUE(w->TabDoc->hasFocus());

    // The line of a product without conditions keeps the label and offers only "НЕТ"; filling
    // the combo box on the way there and back writes nothing.
    QAbstractItemModel *lines = w->TabDoc->model();
    // The roller's line refills the combo box with the placeholder alone. Coming back must restore
    // index 2 without storing anything.
    w->TabDoc->setCurrentIndex(lines->index(1, 3));
    EXPECT_EQ(w->NameDU_ONE->text(), QStringLiteral("Управление"));
    EXPECT_EQ(items(w->cbDU_ONE), QStringList{QStringLiteral("НЕТ")});
    EXPECT_FALSE(w->btnDU->isEnabled());
    w->TabDoc->setCurrentIndex(lines->index(0, 3));
    EXPECT_EQ(w->cbDU_ONE->currentIndex(), 2);
    EXPECT_EQ(chosenValues(), QList<qint64>{m_right});

    // Index 0 is the placeholder: it deletes the stored value, and without h the chain row goes.
    w->cbDU_ONE->setCurrentIndex(0);
    EXPECT_TRUE(chosenValues().isEmpty());
    EXPECT_EQ(materialRows(m_line).size(), 2) << "no chain without h";

    // ">>" opens the other conditions beside it, each with the line's value.
    w->btnDU->click();
    ASSERT_TRUE(w->PanDopPar->isVisible());
    // In window coordinates, the panel's right edge lies 5 pixels right of the button's
    // bottom-right corner and its top 30 pixels below it.
    const QPoint corner = w->btnDU->mapTo(w, QPoint(w->btnDU->width(), w->btnDU->height()));
    EXPECT_EQ(w->PanDopPar->x() + w->PanDopPar->width(), corner.x() + 5);
    EXPECT_EQ(w->PanDopPar->y(), corner.y() + 30);
    EXPECT_EQ(w->btnDU->toolTip(), QStringLiteral("Скрыть дополнительные условия"));
    EXPECT_TRUE(w->GridDU->hasFocus());
    QAbstractItemModel *conditions = w->GridDU->model();
    EXPECT_EQ(conditions->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Условия"));
    EXPECT_EQ(conditions->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Значения"));
    // The grid lists only the two conditions with showOne 0, colour first and mount second.
    ASSERT_EQ(conditions->rowCount(), 2);
    EXPECT_EQ(conditions->index(0, 1).data().toString(), QStringLiteral("Цвет"));
    EXPECT_EQ(conditions->index(1, 1).data().toString(), QStringLiteral("Крепление"));
    EXPECT_EQ(w->GridDU->columnWidth(1), 25 * w->GridDU->fontMetrics().averageCharWidth() + 12)
        << "25 characters for two conditions or more";

    w->GridDU->setCurrentIndex(conditions->index(1, 1));
    EXPECT_EQ(w->NameDUTwo->text(), QStringLiteral("Крепление:"));
    EXPECT_EQ(items(w->cbDUTwo), (QStringList{QStringLiteral("НЕТ"), QStringLiteral("Потолок"),
                                              QStringLiteral("Стена")}));
    w->cbDUTwo->setCurrentIndex(2);
    // The earlier reset to the placeholder removed the right value, so the wall is the only chosen
    // value left.
    EXPECT_EQ(chosenValues(), QList<qint64>{m_wall});
    EXPECT_EQ(conditions->index(1, 2).data().toString(), QStringLiteral("Стена"));
    // The colour row has no value and shows an empty string.
    EXPECT_EQ(conditions->index(0, 2).data().toString(), QString());
    EXPECT_EQ(w->GridDU->currentIndex().row(), 1) << "the cursor stays on its condition";

    w->btnCloseDopPar->click();
    EXPECT_FALSE(w->PanDopPar->isVisible());
    EXPECT_EQ(w->btnDU->toolTip(), QStringLiteral("Показать дополнительные условия"));
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
}

TEST_P(OrderWindowExtrasTest, TheExplanationOfTheLineBesideItsMaterialsAndInTheirToolTips)
{
    TfrmDOCZakaz *w = openWindow(m_order);
    // Index 2 means h = 2, so the calculation gives fabric, cord and chain. With the tube added by
    // hand, the material grid has four rows.
    w->cbDU_ONE->setCurrentIndex(2); // calculated: fabric, cord, chain
    w->PageControlDOC->setCurrentIndex(1);
    m_prompter.answerPick(PickedRow{m_tube, QStringLiteral("Труба 25")});
    w->btnAddMat->click(); // and one row by hand
    // The panel must show exactly what LineExplanationText makes of the editor's explanation of
    // the given line.
    auto expected = [&](qint64 line) {
        return LineExplanationText(*w->editor().explainLine(line));
    };

    EXPECT_FALSE(w->PanExplain->isVisible());
    w->btnExplain->click();
    ASSERT_TRUE(w->PanExplain->isVisible());
    EXPECT_EQ(w->PanExplain->text(), expected(m_line));
    EXPECT_TRUE(w->PanExplain->text().contains(QStringLiteral("h = 2")));
    EXPECT_EQ(w->PanExplain->caption()->text(), QStringLiteral("Как рассчитано: Римская штора"));

    // Every material row's tool tip tells that row, the one added by hand included.
    QTableView *grid = w->TabTovar;
    ASSERT_EQ(grid->model()->rowCount(), 4);
    // Every tool tip opens with the row's name and a parenthesis, and only the hand-added tube
    // carries the manual marker.
    for (int r = 0; r < 4; ++r) {
        const QString name = grid->model()->index(r, 1).data().toString();
        SCOPED_TRACE(name.toStdString());
        const QString tip = w->materialToolTip(r);
        EXPECT_TRUE(tip.startsWith(name + QStringLiteral(" ("))) << tip.toStdString();
        EXPECT_EQ(tip.contains(QStringLiteral("[вручную]")), name == QStringLiteral("Труба 25"));
    }
    const int chainRow = rowOfName(grid, 1, QStringLiteral("Цепь"));
    EXPECT_TRUE(w->materialToolTip(chainRow).contains(QStringLiteral("из строки состава 3: h+1")));
    // Asked for by the mouse resting on the row.
    const QPoint inCell = grid->visualRect(grid->model()->index(chainRow, 1)).center();
    // A tool-tip event at the cell's centre, with the matching global position, is what resting
    // the mouse there sends to the viewport.
    QHelpEvent help(QEvent::ToolTip, inCell, grid->viewport()->mapToGlobal(inCell));
    QApplication::sendEvent(grid->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), w->materialToolTip(chainRow));
    // Hiding the tip keeps it from staying up after this check.
    QToolTip::hideText();

    // The panel follows the line's changes and the line cursor.
    w->cbDU_ONE->setCurrentIndex(1);
    // Index 1 chooses the left value, h = 0, and the panel is rebuilt for the same line at once.
    EXPECT_EQ(w->PanExplain->text(), expected(m_line));
    EXPECT_TRUE(w->PanExplain->text().contains(QStringLiteral("h = 0")));
    w->btnMatDown->click();
    EXPECT_EQ(w->PanExplain->text(), expected(m_second));
    EXPECT_EQ(w->PanExplain->caption()->text(), QStringLiteral("Как рассчитано: Рулонная штора"));

    // Nothing the explanation ran was kept.
    EXPECT_EQ(materialRows(m_line).size(), 4);
    // The four rows of the first line are the fabric, cord, chain and tube from before. The second
    // line, though explained, has none.
    EXPECT_TRUE(materialRows(m_second).isEmpty());
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
}

TEST_P(OrderWindowExtrasTest, RecalculatingALongOrderShowsProgressAndCancellingWritesNothing)
{
    // Six more blinds and the two lines from SetUp make the eight lines the progress dialog
    // counts.
    for (int i = 0; i < 6; ++i)
        productLine(m_blind, 1000, 1000, 1);
    TfrmDOCZakaz *w = openWindow(m_order);
    const QString materials = QStringLiteral("SELECT COUNT(*) FROM t_PIn1GzZakTmat;");

    // The progress window's "Отмена" while the lines are worked out.
    bool shown = false;
    int total = 0;
    // The zero timer fires while the recalculation is still processing events with the progress
    // dialog up, so it can read and cancel the dialog part-way.
    QTimer::singleShot(0, w, [&] {
        if (auto *progress = w->findChild<QProgressDialog *>()) {
            shown = progress->isVisible();
            total = progress->maximum();
            progress->cancel();
        }
    });
    m_prompter.answerConfirm(true); // "Пересчитать всю таблицу изделий?"
    w->btnCalcZakaz->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(total, 8);
    // The count covers the whole material table, so no line may keep a row.
    EXPECT_EQ(count(materials), 0) << "a cancelled recalculation writes nothing";
    EXPECT_EQ(w->findChild<QProgressDialog *>(), nullptr);

    // Switching the calculation off and on again recalculates every line to the end.
    w->btnAutoCalc->click();
    // The first click switches the calculation off (checked). The second switches it on again and,
    // after the confirmation, recalculates every line.
    EXPECT_TRUE(w->btnAutoCalc->isChecked());
    shown = false;
    QTimer::singleShot(0, w, [&] {
        if (auto *progress = w->findChild<QProgressDialog *>())
            shown = progress->isVisible();
    });
    m_prompter.answerConfirm(true);
    w->btnAutoCalc->click();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(w->btnAutoCalc->isChecked());
    // No condition value is chosen, so no blind gets a chain, and the roller line adds no rows to
    // this count.
    EXPECT_EQ(count(materials), 7 * 2) << "fabric and cord of every blind";
    EXPECT_EQ(w->findChild<QProgressDialog *>(), nullptr);
    EXPECT_TRUE(m_prompter.errors().isEmpty()) << m_prompter.errors().join('\n').toStdString();
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

TEST_P(OrderWindowExtrasTest, TheStornoServiceTheInstallationAndThePriceType)
{
    // A fabric row of 2 at 250 gives the price type a material row to reprice.
    materialRow(m_line, m_fabric, 2, 250, 0);
    TfrmDOCZakaz *w = openWindow(m_order);
    // The label shows the fixture's storno service with one leading space.
    EXPECT_EQ(w->stStorno->text(), QStringLiteral(" Сторно"));

    m_prompter.answerPick(PickedRow{m_service, QStringLiteral("Монтаж")});
    w->btnSelProect->click();
    EXPECT_EQ(w->stStorno->text(), QStringLiteral(" Монтаж")) << "one space before the name";
    EXPECT_EQ(m_context.settings.gIDUslStorno, m_service) << "later orders start with it";

    m_prompter.answerPick(PickedRow{m_service, QStringLiteral("Монтаж")});
    w->btnAddUst->click();
    EXPECT_EQ(w->leUstanovka->text(), QStringLiteral("Монтаж"));
    EXPECT_EQ(w->stWsego->text(), OrderEditor::formatTotal(1000)) << "two items × 500";
    w->btnDelUst->click();
    EXPECT_TRUE(w->leUstanovka->text().isEmpty());
    EXPECT_EQ(w->stWsego->text(), OrderEditor::formatTotal(0));

    const qint64 wholesale = named("tTypeCena", QStringLiteral("Оптовая"));
    // A wholesale price of 200 for the fabric is what choosing that price type should bring into
    // the material row.
    services().SetPrice(m_fabric, wholesale, 200, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    m_prompter.answerPick(PickedRow{wholesale, QStringLiteral("Оптовая")});
    w->btnAddTC->click();
    EXPECT_EQ(w->leTC->text(), QStringLiteral("Оптовая"));
    w->PageControlDOC->setCurrentIndex(1);
    // MaterialColumn values run one ahead of the model's column numbers, hence the - 1.
    EXPECT_EQ(w->TabTovar->model()->index(0, int(MaterialColumn::Cena) - 1).data().toString(),
              QStringLiteral("200"));
    // The asterisk in the title marks the window as changed since it was last saved.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документ ЗАКАЗ *"));
    EXPECT_TRUE(m_prompter.allAnswersUsed());
}

VORLAN_DB_TEST_SUITE(OrderWindowExtrasTest);

} // namespace
