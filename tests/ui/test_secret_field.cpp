// Password field: a tap is a left press and release on the field; the field shows one '*' per
// byte of what it holds.
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "app/widgets/secret_field.h"

namespace {

QWidget *tapped = nullptr;
int32_t taps = 0;

void count_tap(QWidget *field)
{
    tapped = field;
    ++taps;
}

} // namespace

TEST(SecretField, OnlyAPressAndAReleaseOnTheFieldAreATap)
{
    QWidget screen;
    screen.resize(200, 100);
    secret_field_t *field = secret_field_create(&screen, count_tap);
    field->setGeometry(10, 10, 100, 30);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    struct row_t {
        Qt::MouseButton button;
        QPoint release; // where the finger leaves, relative to the field
        int32_t taps;
    };
    const row_t rows[] = {
        {Qt::LeftButton, {50, 15}, 1},
        {Qt::LeftButton, {150, 15}, 0}, // slid off the field
        {Qt::RightButton, {50, 15}, 0},
    };
    for (const row_t &row : rows) {
        taps = 0;
        tapped = nullptr;
        QTest::mousePress(field, row.button, Qt::NoModifier, {50, 15});
        QTest::mouseRelease(field, row.button, Qt::NoModifier, row.release);
        EXPECT_EQ(taps, row.taps) << row.release.x() << " " << row.button;
        EXPECT_EQ(tapped, row.taps ? field : nullptr);
    }
    // A release without a press before it is no tap either.
    taps = 0;
    QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, {50, 15});
    EXPECT_EQ(taps, 0);
}

TEST(SecretField, ShowsOneStarPerByte)
{
    const auto field = std::unique_ptr<secret_field_t>(secret_field_create(nullptr, nullptr));
    EXPECT_TRUE(field->text().isEmpty());
    secret_field_show(field.get(), 5);
    EXPECT_EQ(field->text(), QString("*****"));
    secret_field_show(field.get(), 0);
    EXPECT_TRUE(field->text().isEmpty());
    secret_field_show(nullptr, 3);
}
