// World labels on screen: a cap on their size near the camera, and no label across the UI.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/label_fit.h"
#include "support/text_measure.h"

namespace hs {
namespace {

TextLabel3D LabelAt(float distance, float x = 0.0f) {
    TextLabel3D label;
    label.text = "Red is deadly!";
    label.world = glm::translate(glm::mat4(1.0f), {x, 0.0f, -distance});
    label.size = 1.0f;
    return label;
}

LabelFitDesc Desc(std::vector<UiRect> zones = {}) {
    return {.view = glm::lookAt(glm::vec3(0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)),
            .projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 200.0f),
            .screen = {1920, 1080},
            .maxLineHeight = 60.0f,
            .zones = std::move(zones)};
}

TEST(LabelFit, ANearLabelIsCappedAndAFarOneKeepsItsSize) {
    const struct {
        float distance;
        float expectedLine;  // pixels after fitting
    } cases[] = {
        {2.0f, 60.0f},                                                   // would be about 470 px
        {50.0f, 1.0f / std::tan(glm::radians(30.0f)) / 50.0f * 540.0f},  // about 19 px: as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        std::vector<TextLabel3D> labels{LabelAt(c.distance)};
        FitLabels(labels, Desc(), test::FontMeasure());
        ASSERT_EQ(labels.size(), 1u);
        LabelSpot spot = PlaceLabel(labels[0], Desc(), test::FontMeasure());
        EXPECT_NEAR(spot.lineHeight, c.expectedLine, 0.05f);
        EXPECT_NEAR(spot.rect.Center().x, 960.0f, 0.5f);
        EXPECT_NEAR(spot.rect.Center().y, 540.0f, 0.5f);
    }
}

TEST(LabelFit, ALabelAcrossTheUiIsDroppedAndOthersStay) {
    // A counter top right and a pill in the middle top; labels centre, right and behind.
    std::vector<UiRect> zones{{1600, 100, 300, 90}, {700, 500, 400, 80}};
    std::vector<TextLabel3D> labels{LabelAt(10.0f), LabelAt(10.0f, -4.0f), LabelAt(-5.0f)};
    labels[1].text = "left";
    labels[2].text = "behind";
    FitLabels(labels, Desc(zones), test::FontMeasure());
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "left");
    EXPECT_EQ(labels[1].text, "behind");
}

}  // namespace
}  // namespace hs
