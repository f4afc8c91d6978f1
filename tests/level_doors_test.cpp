// The keypad door, the wooden swing door and the traps.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/render/render_components.h"
#include "game/level/door_wood.h"
#include "game/level/number_password.h"
#include "game/level/password_manager.h"
#include "game/level/trap_manager.h"
#include "game/services/delay_hide_fx.h"
#include "support/level_fixture.h"

namespace hs::test {
namespace {

using game::PasswordManager;

// Spawns a keypad door for each test and drives it through EventButton, whose arguments are the
// digit, the confirm flag and the clear flag. Tests then compare the typed buffer, the display and
// the door's animator flag, which can differ from one another.
class KeypadTest : public LevelFixture {
protected:
    void SetUp() override {
        door = Spawn("level/keypad_door");
        keypad = door->GetComponent<PasswordManager>();
        // A fatal failure in SetUp skips the test body, so no test goes on to use a keypad that is
        // null or is not the current instance.
        ASSERT_EQ(PasswordManager::instance.Get(), keypad);
    }
    // Reads the code afresh on each call, because ResetDoor draws another. Keep a copy when a test
    // needs the earlier one.
    std::string Code() { return Field(*keypad, "rdPassword").get<std::string>(); }
    std::string Display() const { return keypad->txtPassword->text; }
    // Open means the animator flag is set; the door's movement may not have finished.
    bool Open() const { return keypad->aniDoor->GetBool("OpenDoor"); }
    // Presses: a digit, "C" (clear), "OK" (confirm) or "OK+C" (both flags).
    void Press(const std::string& keys) {
        // EventButton gets one digit per call, so Press("1234") is four separate presses.
        for (char k : keys) keypad->EventButton(std::string(1, k), false, false);
    }
    void Clear() { keypad->EventButton("", false, true); }
    void Confirm(bool alsoClear = false) { keypad->EventButton("", true, alsoClear); }

    Object* door = nullptr;
    PasswordManager* keypad = nullptr;
};

TEST_F(KeypadTest, ACodeIsFourDigitsShownElsewhereAndEveryResetClosesTheDoorWithANewOne) {
    const std::string first = Code();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(door->Find("CodeBoard/Code")->GetComponent<TextMesh>()->text, first);
    Press(first);
    Confirm();
    ASSERT_TRUE(Open());

    keypad->ResetDoor();
    EXPECT_FALSE(Open());
    EXPECT_EQ(keypad->passwordInputPlayer, "");
    EXPECT_EQ(Display(), "");
    // The new code is not required to differ from the first, since a draw may repeat it. What must
    // hold is that the board shows the code now in force.
    EXPECT_EQ(door->Find("CodeBoard/Code")->GetComponent<TextMesh>()->text, Code());
}

TEST_F(KeypadTest, CodesBelowOneThousandKeepTheirLeadingZeros) {
    // Each reset draws another code until one starts with zero. If draws are even over 0000 to
    // 9999, one in ten does, so 500 tries practically always find one.
    for (int i = 0; i < 500 && Code()[0] != '0'; ++i) keypad->ResetDoor();
    const std::string code = Code();
    ASSERT_EQ(code[0], '0') << "no code below 1000 in 500 draws";
    // With code 0427 this types 427. Codes are compared as text, so the shorter entry fails, and
    // the failed confirm empties the buffer for the full code typed next.
    Press(code.substr(code.find_first_not_of('0')));  // the number without its zeros
    Confirm();
    EXPECT_FALSE(Open());
    Press(code);
    Confirm();
    EXPECT_TRUE(Open());
    EXPECT_EQ(keypad->passwordInputPlayer, code);  // a right code stays typed
    Confirm();                                     // presses keep working on an open door
    EXPECT_TRUE(Open());
}

TEST_F(KeypadTest, ConfirmingFewerThanFourDigitsClearsTheInputAndKeepsTheDoorShut) {
    // These digits are a correct beginning of the code, so the refusal comes from the missing
    // fourth digit alone.
    Press(Code().substr(0, 3));
    EXPECT_EQ(Display(), Code().substr(0, 3));
    Confirm();
    EXPECT_FALSE(Open());
    EXPECT_EQ(keypad->passwordInputPlayer, "");
    EXPECT_EQ(Display(), "");
}

TEST_F(KeypadTest, AFifthDigitSilentlyClearsTheBufferAndTheNextStartsAFreshEntry) {
    Press("1234");
    // The fifth press throws away the four digits and itself: the buffer goes from "1234" to "",
    // and then "6" starts a new entry. The display lags behind until that next press, whereas
    // Clear empties both at once.
    Press("5");
    EXPECT_EQ(keypad->passwordInputPlayer, "");
    EXPECT_EQ(Display(), "1234");  // not redrawn by the silent press
    Press("6");
    EXPECT_EQ(keypad->passwordInputPlayer, "6");
    EXPECT_EQ(Display(), "6");
    Clear();
    EXPECT_EQ(keypad->passwordInputPlayer, "");
    EXPECT_EQ(Display(), "");
}

TEST_F(KeypadTest, ConfirmWinsOverClearWhenAKeyCarriesBoth) {
    Press(Code());
    // Had clear run first, confirm would have seen an empty buffer and kept the door shut; had it
    // run afterwards, the typed code would be gone.
    Confirm(/*alsoClear=*/true);
    EXPECT_TRUE(Open());
    EXPECT_EQ(keypad->passwordInputPlayer, Code());
}

TEST_F(KeypadTest, TheTwelveKeysAreTappableTriggersThatForwardToTheKeypad) {
    auto keys = door->GetComponentsInChildren<game::NumberPassword>();
    ASSERT_EQ(keys.size(), 12u);
    int digits = 0, checks = 0, clears = 0;
    for (auto* key : keys) {
        EXPECT_EQ(key->GetObject().layer, 8) << key->GetObject().name;
        auto* collider = key->GetObject().GetComponent<BoxCollider>();
        // This must be a fatal check, because the next line dereferences the collider.
        ASSERT_NE(collider, nullptr) << key->GetObject().name;
        EXPECT_TRUE(collider->isTrigger);
        digits += !key->number.empty();
        checks += key->isCheck;
        clears += key->isClear;
    }
    EXPECT_EQ(digits, 10);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(clears, 1);

    // Code() is evaluated once, before the loop starts. Going through the key objects also tests
    // their names and the number or flag each one forwards, which Press bypasses.
    for (char c : Code())
        door->Find(std::string("Keypad/Key") + c)
            ->GetComponent<game::NumberPassword>()
            ->EventNumber();
    door->Find("Keypad/KeyOK")->GetComponent<game::NumberPassword>()->EventNumber();
    EXPECT_TRUE(Open());
}

class SwingDoorTest : public LevelFixture {};

TEST_F(SwingDoorTest, OpensAwayFromTheCharacterOnceAndALevelCharacterCountsAsLeft) {
    struct Case {
        float characterZ;
        const char* trigger;
    };
    // The door stands at z 5. A character at z 4 gives OpenRight and one at z 6 gives OpenLeft; at
    // exactly 5 the tie goes to OpenLeft.
    for (Case c : {Case{4.0f, "OpenRight"}, Case{6.0f, "OpenLeft"}, Case{5.0f, "OpenLeft"}}) {
        // Each case needs its own door, because one that has opened ignores later contacts.
        Object* doorObject = Spawn("level/wood_door");
        doorObject->SetPosition({0, 0, 5});
        character->SetPosition({0.3f, 0, c.characterZ});
        auto* door = doorObject->GetComponent<game::DoorWood>();
        auto* animator = doorObject->GetComponent<Animator>();
        gm->isPlayGame = true;
        door->OnTriggerEnter(CharacterContact());
        // Read the trigger before any frame runs: the transition consumes it, and after that only
        // the animator's state shows which way the door swung.
        EXPECT_TRUE(animator->GetBool(c.trigger)) << "z " << c.characterZ;
        EXPECT_FALSE(
            animator->GetBool(std::string(c.trigger) == "OpenLeft" ? "OpenRight" : "OpenLeft"));
        Frames(1);  // the swing starts and takes its trigger
        EXPECT_TRUE(animator->IsInState(c.trigger));
        // Mirrors the character to the other side, for example from z 4 to 6. A second swing would
        // then set the opposite trigger, so finding both unset shows the contact was ignored.
        character->SetPosition({0, 0, 10.0f - c.characterZ});
        door->OnTriggerEnter(CharacterContact());  // open already: no second swing
        EXPECT_FALSE(animator->GetBool("OpenLeft") || animator->GetBool("OpenRight"));
    }
}

TEST_F(SwingDoorTest, IgnoresContactsOutsidePlayAndOtherColliders) {
    auto* door = Spawn("level/wood_door")->GetComponent<game::DoorWood>();
    auto* animator = door->GetComponent<Animator>();
    gm->isPlayGame = false;
    door->OnTriggerEnter(CharacterContact());
    gm->isPlayGame = true;
    // The first contact was valid but came outside play; this one comes during play with the wrong
    // tag. Each condition is thus tested alone.
    Contact other = CharacterContact();
    other.tag = "Untagged";
    door->OnTriggerEnter(other);
    EXPECT_FALSE(animator->GetBool("OpenLeft") || animator->GetBool("OpenRight"));
    // isOpen must stay false too, or a later valid contact would find the door marked as open and
    // never swing it.
    EXPECT_FALSE(Field(*door, "isOpen").get<bool>());
}

class TrapTest : public LevelFixture {};

TEST_F(TrapTest, AWaterTrapSplashesAtTheCharactersClosestPointOnlyDuringPlay) {
    Object* poolObject = &Pool().GetObject();
    auto* capsule = character->AddComponent<CharacterController>();
    Object* trap = Spawn("level/trap_water");
    trap->SetPosition({3, 0, 0});
    Contact contact = CharacterContact();
    // The splash position is worked out from the contact's collider, so the contact has to carry
    // the capsule that the expected point is computed from.
    contact.collider = Ref<Component>(capsule);
    // Counts only active water splashes, since the pool's children can include other effects and
    // idle instances waiting for reuse.
    auto liveSplashes = [&] {
        std::vector<Object*> live;
        for (auto* fx : poolObject->GetComponentsInChildren<game::DelayHideFx>())
            if (fx->poolObjectType == game::PoolObjectType::FxDropWater &&
                fx->GetObject().ActiveSelf())
                live.push_back(&fx->GetObject());
        return live;
    };

    gm->isPlayGame = false;
    trap->GetComponent<game::TrapManager>()->OnTriggerEnter(contact);
    // Finding none here also proves that the single splash counted later came from the second
    // contact.
    EXPECT_TRUE(liveSplashes().empty());

    gm->isPlayGame = true;
    trap->GetComponent<game::TrapManager>()->OnTriggerEnter(contact);
    auto splashes = liveSplashes();
    ASSERT_EQ(splashes.size(), 1u);
    Object* splash = splashes[0];
    EXPECT_NEAR(glm::distance(splash->Position(), capsule->ClosestPoint({3, 0, 0})), 0.0f, 1e-4f);
    EXPECT_GT(splash->Position().x, 0.2f);  // on the capsule's surface, toward the trap
}

}  // namespace
}  // namespace hs::test
