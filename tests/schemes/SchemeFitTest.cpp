// Fitting a scheme to the size of its product: the steps shared out in proportion, a scheme
// copied for an order line fitted to the line, and the hint when they differ.

#include "schemes/SchemeFit.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vorlan::test {
namespace {

TYacheika seg(int steps, qint64 fabric = 0, qint64 plate = 0)
{
    TYacheika y;
    y.count_delta = steps;
    y.id_mat_lam = fabric;
    y.id_mat_pls = plate;
    return y;
}

QList<int> steps(const QList<TYacheika> &cells)
{
    QList<int> out;
    for (const TYacheika &y : cells)
        out << y.count_delta;
    return out;
}

TEST(SchemeFit, StepsAreSharedInProportionAndAddUp)
{
    struct Case
    {
        const char *what;
        QList<int> weights;
        int total;
        QList<int> expected;
    };
    const Case cases[] = {
        {"exact halves", {40, 80}, 60, {20, 40}},
        {"largest remainder first", {1, 1, 1}, 5, {2, 2, 1}},
        {"the second has the larger remainder", {10, 25, 15}, 7, {1, 4, 2}},
        {"a short part keeps a step", {1, 99}, 10, {1, 9}},
        {"all zero share equally", {0, 0}, 3, {2, 1}},
        {"fewer steps than parts", {5, 5, 5}, 2, {1, 1, 0}},
        {"nothing to share", {3, 4}, 0, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<int> got = spreadSteps(c.weights, c.total);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(std::accumulate(got.begin(), got.end(), 0), c.total);
    }
}

// The catalogue's 1800 × 2400 scheme: 18 lamellas of 100 mm under a strip of 100 mm, two
// patterns of three segments (1000 + 800 + 500 mm and 500 + 1300 + 500 mm), steps of 20 mm.
SchemeModel catalogueScheme()
{
    SchemeModel m = SchemeModel::newScheme();
    m.CellsGL = {seg(90, 7), seg(90, 8, 9)};
    for (int i = 0; i < 18; ++i)
        m.CellsVL << (i % 2 == 0 ? TArYacheika{seg(50, 1, 4), seg(40, 2), seg(25, 3)}
                                 : TArYacheika{seg(25, 3), seg(65, 1), seg(25, 2, 4)});
    return m;
}

TEST(SchemeFit, SchemeCopiedForALineTakesTheLinesSize)
{
    SchemeModel m = catalogueScheme();
    ASSERT_EQ(schemeSize(m), (ProductSize{1800, 2400}));
    EXPECT_EQ(sizeMismatchText(m, {1500, 1800}),
              "Размер схемы 1800×2400 мм, размер изделия 1500×1800 мм: «Подогнать под размер "
              "изделия»");
    EXPECT_TRUE(sizeMismatchText(m, {1800, 2400}).isEmpty());
    EXPECT_TRUE(sizeMismatchText(m, {}).isEmpty());

    const FitResult fit = fitSchemeToSize(m, {1500, 1800});
    ASSERT_TRUE(fit.fitted);
    EXPECT_EQ(fit.lamellas, 15);
    EXPECT_EQ(fit.size, (ProductSize{1500, 1800}));
    EXPECT_EQ(schemeSize(m), fit.size);
    // 85 steps of (1800 − 100) mm shared as 50 : 40 : 25 and 25 : 65 : 25; the pattern of the
    // 18 lamellas resampled onto 15 (lamella j takes lamella j × 18 div 15).
    ASSERT_EQ(m.CellsVL.size(), 15);
    EXPECT_EQ(steps(m.CellsVL[0]), (QList<int>{37, 30, 18}));
    EXPECT_EQ(steps(m.CellsVL[1]), (QList<int>{19, 48, 18}));
    EXPECT_EQ(m.CellsVL[0][0].id_mat_lam, 1);
    EXPECT_EQ(m.CellsVL[0][0].id_mat_pls, 4);
    EXPECT_EQ(steps(m.CellsVL[5]), steps(m.CellsVL[0])) << "lamella 5 takes lamella 6";
    for (const TArYacheika &lamella : m.CellsVL)
        EXPECT_EQ(std::accumulate(lamella.begin(), lamella.end(), 0,
                                  [](int s, const TYacheika &y) { return s + y.count_delta; }),
                  85);
    // The strip is as long as the row: 150 steps of 10 mm, halves kept.
    EXPECT_EQ(steps(m.CellsGL), (QList<int>{75, 75}));
    EXPECT_EQ(m.CellsGL[1].id_mat_pls, 9);
}

TEST(SchemeFit, GapsShortSegmentsAndSizesWithoutAStep)
{
    SchemeModel m = SchemeModel::newScheme();
    m.CellsVL = {{seg(1, 1), seg(99, 2)}, {}, {seg(100, 3)}};
    // 300 mm across stays 3 lamellas; 100 + 5 × 20 mm down: the short segment keeps one step,
    // the gap stays a gap.
    FitResult fit = fitSchemeToSize(m, {300, 200});
    ASSERT_TRUE(fit.fitted);
    EXPECT_EQ(steps(m.CellsVL[0]), (QList<int>{1, 4}));
    EXPECT_TRUE(m.CellsVL[1].isEmpty());
    EXPECT_EQ(steps(m.CellsVL[2]), QList<int>{5});

    // A height of one step gives it to the longer segment; the other is removed with its
    // plate rather than kept at 0 steps.
    fitSchemeToSize(m, {300, 120});
    EXPECT_EQ(steps(m.CellsVL[0]), QList<int>{1});

    // A height within the horizontal lamella holds no step: nothing changes.
    const SchemeModel before = m;
    EXPECT_FALSE(fitSchemeToSize(m, {300, 100}).fitted);
    EXPECT_FALSE(fitSchemeToSize(m, {0, 1800}).fitted);
    EXPECT_EQ(steps(m.CellsVL[2]), steps(before.CellsVL[2]));
}

TEST(SchemeFit, LamellaCountCoversTheWidthBest)
{
    EXPECT_EQ(lamellaCountFor(1500, 100), 15);
    EXPECT_EQ(lamellaCountFor(1500, 89), 17); // 16.85
    EXPECT_EQ(lamellaCountFor(40, 100), 1);
    EXPECT_EQ(lamellaCountFor(1500, 0), 1);
}

} // namespace
} // namespace vorlan::test
