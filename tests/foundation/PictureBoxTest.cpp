// Where the picture component draws its picture.
#include "foundation/widgets/UPictureBox.h"

#include <gtest/gtest.h>

namespace {

struct TPlacement {
    QSize Picture;
    bool Stretch;
    bool Proportional;
    bool Center;
    QRect Expected; // in a 100 x 50 component
};

// Each case traces one rule in the 100 x 50 box: centring moves 40x20 to ((100 - 40) / 2, (50 -
// 20) / 2) = (30, 15), and a 40x10 picture with all three flags scales by the smaller ratio
// min(100/40, 50/10) = 2.5 to 100x25, centred at y = (50 - 25) / 2 = 12 with the half pixel
// dropped.
TEST(PictureBox, PlacesItsPictureByStretchProportionalAndCenter) {
    const TPlacement cases[] = {
        {{40, 20}, false, false, false, {0, 0, 40, 20}},
        {{40, 20}, false, false, true, {30, 15, 40, 20}},
        {{40, 20}, true, false, false, {0, 0, 100, 50}},
        // Proportional scales a larger picture down, a smaller one only with Stretch.
        {{200, 200}, false, true, false, {0, 0, 50, 50}},
        {{200, 200}, false, true, true, {25, 0, 50, 50}},
        {{40, 10}, false, true, true, {30, 20, 40, 10}},
        {{40, 10}, true, true, true, {0, 12, 100, 25}},
    };
    for (const TPlacement& c : cases) {
        TPictureBox box;
        box.resize(100, 50);
        QPixmap picture(c.Picture);
        picture.fill(Qt::red);
        box.SetPicture(picture);
        box.SetStretch(c.Stretch);
        box.SetProportional(c.Proportional);
        box.SetCenter(c.Center);
        EXPECT_EQ(box.PictureRect(), c.Expected)
            << c.Picture.width() << "x" << c.Picture.height() << " " << c.Stretch << c.Proportional << c.Center;
    }
    // A box that has no picture places nothing and reports a null rectangle.
    EXPECT_TRUE(TPictureBox().PictureRect().isNull());
}

} // namespace
