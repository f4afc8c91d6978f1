// The level selection: a button per playable stage on pages of 15, their locked, passed and current
// states, playing a stage through the wipe, and the swipe pager with its dots.
#include <gtest/gtest.h>

#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/screens/item_select_level.h"
#include "game/screens/select_level.h"
#include "game/screens/swip_page.h"
#include "support/meta_fixture.h"

namespace hs::game {
namespace {

using nlohmann::json;

// With a page 1000 wide, a drag of 200 is 20 percent of it, so the drag distances in the tests
// read directly as shares of a page.
constexpr float kPageWidth = 1000.0f;

// Builds the level selection by hand from small templates and shows it through the UI manager.
// SelectLevel fills the container with pages and buttons, and SwipPage on that same container
// moves it sideways and keeps the dots. Tests set the frontier in InfoPlayer before Open, because
// the button states are worked out when the panel is shown.
class MetaSelectLevel : public test::MetaFixture {
protected:
    // maps x checkpoints of content (checkpoints - 1 stages each, the last is the finish), then
    // the panel shown once (built, dots after 0.01 s).
    void Open(int maps, int checkpoints) {
        auto data = std::make_shared<DataGame>();
        for (int m = 0; m < maps; ++m)
            data->dataMaps.push_back({.MapGame = Tmpl("map", {{"name", "Map" + std::to_string(m)}}),
                                      .amoutCheckpoint = checkpoints});
        Build(data);
        gm->posMap = engine->CreateObject("Maps");
        panel = Rect("PanelSelectLevel", canvas);
        // Kept inactive until the references are set; LoadPanel below makes the first showing,
        // which builds the buttons.
        panel->SetActive(false);
        Object* viewport = Rect("Viewport", panel, {kPageWidth, 600});
        Object* container = Rect("Pages", viewport, {kPageWidth, 600});
        Object* dots = Rect("Dots", panel, {400, 40}, {0, -400});
        pager = container->AddComponent<SwipPage>();
        // The viewport is the page the pager measures by, while the container, where the pager
        // sits, is what moves.
        pager->page = viewport->GetComponent<RectTransform>();
        pager->prfDot = Tmpl(
            "dot",
            {{"name", "Dot"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Image"}}}}});
        pager->parentDot = dots;
        pager->sprDotSelect = Picture("dotOn");
        pager->sprDotUnSelect = Picture("dotOff");
        screen = panel->AddComponent<SelectLevel>();
        screen->parentItem = container;
        screen->swipPage = pager;
        screen->prfPage =
            Tmpl("page", {{"name", "Page"},
                          {"components",
                           {{{"type", "RectTransform"}, {"sizeDelta", {kPageWidth, 600}}},
                            {{"type", "Image"}, {"color", {1, 1, 1, 0}}}}}});
        // In the template "@Number" points at the child of that name and "@" at the item itself,
        // which supply the number text and the background image. The item starts inactive.
        screen->prfItem =
            Tmpl("item",
                 {{"name", "Level"},
                  {"active", false},
                  {"components",
                   {{{"type", "RectTransform"}},
                    {{"type", "Image"}},
                    {{"type", "ItemSelectLevel"}, {"txtNumberLevel", "@Number"}, {"bgItem", "@"}}}},
                  {"children",
                   {{{"name", "Number"},
                     {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}}}}}}}});
        screen->sprLock = Picture("lock");
        screen->sprSelect = Picture("select");
        screen->sprUnLock = Picture("passed");
        ui->PanelSelectLevel = panel;
        ui->LoadPanel(panel);
        Frames(3);
    }
    // Items() runs through the stages in order across the pages, so a stage id is an index into
    // it.
    ItemSelectLevel* Button(int id) { return screen->Items()[size_t(id)].Get(); }
    std::string Background(int id) { return Button(id)->bgItem->sprite; }
    // A locked button hides its number by disabling the text component; the object stays active.
    bool NumberShown(int id) { return Button(id)->txtNumberLevel->Enabled(); }
    Object* Pages() { return screen->parentItem.Get(); }
    float PagesX() { return Pages()->GetComponent<RectTransform>()->anchoredPosition.x; }
    std::vector<std::string> Dots() {
        std::vector<std::string> out;
        for (size_t i = 0; i < pager->parentDot->ChildCount(); ++i)
            out.push_back(pager->parentDot->Child(i)->GetComponent<Image>()->sprite);
        return out;
    }

    // A horizontal drag by dx screen pixels from the middle of the page, in steps, then released.
    void Drag(float dx) {
        auto& input = *engine->GetService<UiSystem>();
        // Starts in the middle of the page, so that drags in both directions begin on it.
        const glm::vec2 start = pager->page->ScreenCenter();
        input.ProcessInput({.position = start, .down = true});
        engine->Frame(1.0f / 60.0f);
        // Moves in four equal steps with a frame after each: for -200 the pointer passes -50,
        // -100, -150 and -200.
        for (int i = 1; i <= 4; ++i) {
            input.ProcessInput(
                {.position = start + glm::vec2(dx * float(i) / 4.0f, 0), .down = true});
            engine->Frame(1.0f / 60.0f);
        }
        // Released where the last step ended, so the distance that decides the flip is exactly dx.
        input.ProcessInput({.position = start + glm::vec2(dx, 0), .down = false});
        engine->Frame(1.0f / 60.0f);
    }
    // Longer than the 0.5 s settle, so the pages are at rest afterwards.
    void Settle() { Run(0.7f); }

    Object* panel = nullptr;
    SelectLevel* screen = nullptr;
    SwipPage* pager = nullptr;
};

TEST_F(MetaSelectLevel, FortyStagesMakeThreePagesOfFifteenFifteenAndTenWithThreeDots) {
    // 4 maps with 11 checkpoints give 4 x 10 = 40 stages, the finish of a map not being playable.
    // At 15 to a page that makes 15, 15 and 10.
    Open(4, 11);
    ASSERT_EQ(screen->Items().size(), 40u);
    ASSERT_EQ(Pages()->ChildCount(), 3u);
    EXPECT_EQ(Pages()->Child(0)->ChildCount(), 15u);
    EXPECT_EQ(Pages()->Child(1)->ChildCount(), 15u);
    EXPECT_EQ(Pages()->Child(2)->ChildCount(), 10u);
    EXPECT_EQ(Pages()->Child(1)->Child(0)->GetComponent<ItemSelectLevel>()->id, 15)
        << "in stage order";
    // With 10 stages to a map, id 23 is stage 3 of map 2. The label counts from one, hence "24".
    EXPECT_EQ(Button(23)->idMap, 2);
    EXPECT_EQ(Button(23)->idCheckPoint, 3);
    EXPECT_EQ(Button(23)->txtNumberLevel->text, "24");
    EXPECT_EQ(pager->totalPages, 3);
    EXPECT_EQ(Dots(), (std::vector<std::string>{"dotOn", "dotOff", "dotOff"}));
}

TEST_F(MetaSelectLevel, PageAndDotCountsAtTheEdges) {
    struct Case {
        int maps, checkpoints;
        size_t pages;
    };
    // 15 stages fill one page exactly and the sixteenth opens a second. No maps, or maps that hold
    // nothing but a finish, give neither pages nor dots.
    for (Case c : {Case{1, 16, 1}, Case{1, 17, 2}, Case{0, 0, 0}, Case{2, 1, 0}}) {
        SCOPED_TRACE(c.maps * c.checkpoints);
        Open(c.maps, c.checkpoints);
        EXPECT_EQ(Pages()->ChildCount(), c.pages);
        EXPECT_EQ(pager->parentDot->ChildCount(), c.pages);
        // Takes the old panel away before the next case builds its own.
        engine->Destroy(panel);
        Frames(1);
    }
}

TEST_F(MetaSelectLevel, AFreshGameOpensOnlyTheFirstStage) {
    Open(2, 4);
    ASSERT_EQ(screen->Items().size(), 6u) << "one button per playable stage";
    EXPECT_EQ(Background(0), "select");
    EXPECT_TRUE(Button(0)->IsUnLock());
    EXPECT_TRUE(NumberShown(0));
    for (int id = 1; id < 6; ++id) {
        EXPECT_EQ(Background(id), "lock") << id;
        EXPECT_FALSE(NumberShown(id)) << id;
    }
}

TEST_F(MetaSelectLevel, PassedCurrentAndLockedFollowTheFrontierAndEveryStageOpensAtTheEnd) {
    // The frontier (1, 0) is id 3, since map 0 has three stages. Ids below it are passed and those
    // above it are locked.
    InfoPlayer::MapPlayer = 1;
    InfoPlayer::CheckPointPlayer = 0;
    Open(2, 4);
    ASSERT_EQ(screen->Items().size(), 6u);
    EXPECT_EQ(Background(2), "passed");
    EXPECT_EQ(Background(3), "select") << "one current star, on map 1's first stage";
    EXPECT_EQ(Button(3)->txtNumberLevel->text, "4");
    EXPECT_EQ(Background(4), "lock");
    EXPECT_EQ(Background(5), "lock");
    // Progress moves on to the last stage; shown again, the buttons follow, and every one opens.
    ui->LoadPanel(home);
    // Changed while the panel is hidden, so the showing that follows has to refresh the existing
    // buttons. The frontier is now id 5.
    InfoPlayer::CheckPointPlayer = 2;
    ui->LoadPanel(panel);
    EXPECT_EQ(Background(4), "passed");
    EXPECT_EQ(Background(5), "select");
    for (int id = 0; id < 6; ++id) EXPECT_TRUE(Button(id)->IsUnLock()) << id;
    // A passed stage on the second map: the press has to select map 1, stage 0, and not the
    // frontier.
    Button(3)->EventSelectLevel();
    Run(1.1f);
    EXPECT_EQ(gm->indexMapNow, 1);
    EXPECT_EQ(gm->indexCheckPointNow, 0);
}

TEST_F(MetaSelectLevel, ALockedStageOnlyClicks) {
    Open(1, 5);
    // The frontier is still the first stage, so id 3 is locked. The click sounds all the same, and
    // nothing follows within 3.5 s.
    Button(3)->EventSelectLevel();
    EXPECT_EQ(Played("audioClipClick"), 1);
    Run(3.5f);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FALSE(gamePlay->ActiveSelf());
}

TEST_F(MetaSelectLevel, AnOpenStagePlaysThroughTheWipeWithoutChangingProgress) {
    InfoPlayer::MapPlayer = 1;
    InfoPlayer::CheckPointPlayer = 1;
    Open(2, 4);
    // Set to true beforehand, so that finding it false under the cover shows the press has stopped
    // play.
    gm->isPlayGame = true;
    // Id 1 is stage 1 of map 0, behind the frontier (1, 1), so playing it must leave the progress
    // alone.
    Button(1)->EventSelectLevel();
    EXPECT_EQ(Played("audioClipClick"), 1);
    Run(1.05f);  // covered
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_FALSE(gm->isPlayGame);
    EXPECT_EQ(gm->indexMapNow, 0);
    EXPECT_EQ(gm->indexCheckPointNow, 1);
    Run(1.0f);
    EXPECT_FALSE(gm->isPlayGame) << "the player is not steered behind the covered screen";
    Run(1.0f);  // uncovered
    EXPECT_TRUE(gamePlay->ActiveSelf());
    EXPECT_TRUE(gm->isPlayGame) << "play resumes as the screen uncovers";
    EXPECT_EQ(InfoPlayer::MapPlayer, 1);
    EXPECT_EQ(InfoPlayer::CheckPointPlayer, 1);
}

TEST_F(MetaSelectLevel, ADragFlipsAPageFromTwentyPercentAndNotPastTheEdges) {
    struct Step {
        float dx;  // screen pixels; negative is a drag to the left (toward later pages)
        int page;
    };
    // page 1 of 3: 19 % back; right edge...; 20 % on; on to the last; past the last
    const Step steps[] = {{-190, 1}, {300, 1}, {-200, 2}, {-500, 3}, {-400, 3}, {190, 3}, {200, 2}};
    // 3 x 14 = 42 stages, which makes three pages.
    Open(3, 15);
    // The steps are not independent: each starts on the page where the one before it ended, so
    // their order matters.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.dx);
        Drag(s.dx);
        Settle();
        EXPECT_EQ(pager->CurrentPage(), s.page);
        // Pages count from one and the container moves left, so page 3 rests at -2000. A refused
        // drag has to come back to the same place.
        EXPECT_NEAR(PagesX(), -(s.page - 1) * kPageWidth, 0.01f);
        std::vector<std::string> dots(3, "dotOff");
        dots[size_t(s.page - 1)] = "dotOn";
        EXPECT_EQ(Dots(), dots);
    }
}

TEST_F(MetaSelectLevel, TheSettleIsASmoothstepAndADragStartedMeanwhileHasNoEffect) {
    Open(3, 15);
    Drag(-250);
    // IsSwip is true when the pager accepts a drag and false while it settles.
    EXPECT_FALSE(pager->IsSwip());
    Run(0.25f);
    // 17 frames of the 0.5 s settle: the release step, its frame and 15 more.
    const float t = 17.0f / 30.0f, k = 3 * t * t - 2 * t * t * t;
    // At t = 17/30 the smoothstep k is about 0.6, so the container has covered 0.6 of the 750 from
    // -250 to -1000 and stands near -700.
    EXPECT_NEAR(PagesX(), -250.0f + (-1000.0f + 250.0f) * k, 0.5f);
    // Long enough to flip a page at rest; had it counted, the pager would end on page 3.
    Drag(-600);  // started while settling
    Settle();
    EXPECT_EQ(pager->CurrentPage(), 2);
    EXPECT_NEAR(PagesX(), -kPageWidth, 0.01f);
    EXPECT_TRUE(pager->IsSwip());
    // Hidden mid-settle, the pager lands at once and takes drags again when shown.
    Drag(-300);
    // Hiding cuts the settle short. The page already chosen is kept, and the pager must not stay
    // closed to drags afterwards.
    ui->LoadPanel(home);
    ui->LoadPanel(panel);
    EXPECT_EQ(pager->CurrentPage(), 3);
    EXPECT_NEAR(PagesX(), -2 * kPageWidth, 0.01f);
    Drag(300);
    Settle();
    EXPECT_EQ(pager->CurrentPage(), 2);
}

TEST_F(MetaSelectLevel, CloseGoesHomeWithAClick) {
    Open(1, 3);
    screen->EventClose();
    // Closing switches the panels directly, so the result can be read without running any frames.
    EXPECT_TRUE(home->ActiveSelf());
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(Played("audioClipClick"), 1);
}

}  // namespace
}  // namespace hs::game
