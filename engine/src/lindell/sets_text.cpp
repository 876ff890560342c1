// The chord sets' text, compiled in and parsed once by `sets()`.
#include "lindell/library.h"

namespace plenvor::lindell::library {

// Holds the built-in chord sets as one raw string literal, each a header followed by chords whose
// position in the line matters. `suggest()` numbers main chords from 0 and colour chords from 7,
// so a main line needs exactly seven entries to keep the two apart. A "rich:" line pairs with main
// by position: in Rock, the third main chord IV is matched by IVadd9. The genre field is what
// links a set to the progressions that weight its suggestions, so it has to match a genre used
// there. Chords such as #i°7 can open a list because the line itself starts with "colour:", not
// "#".
const std::string_view SETS_TEXT = R"SETS(# Chord sets of the chord instrument, written in Roman numerals so that each plays in any key.
#
# A set starts with a header line:
#   @ name | genre | moods | key | producer voicing | about
# followed by its chord lines:
#   main: seven chords for the white keys (a leading "!" marks a main chord meant to be chromatic)
#   colour: five chords for the black keys ("color:" works too)
#   rich: seven richer chords (optional; without them every main chord gains one tension)
# Lines are trimmed; empty lines and lines starting with "#" are skipped.

@ Deep House | house | dark dreamy hypnotic | A dorian | stab | Minor 9 and 11 stabs with a Dorian lift: the late-night warehouse sound.
main: i9 ii7 bIIImaj9 iv9 v9 bVImaj7 bVIImaj9
colour: IV9 i11 v11 bVImaj9 bVII6/9

@ Classic House | house | happy uplifting euphoric | C major | piano | Bright piano sevenths that ride the offbeat: hands-in-the-air house.
main: Imaj7 ii7 iii7 IVmaj7 V7sus4 vi7 bVII9
colour: IV/V II7 iv6 V7 vi9

@ UK Garage | garage | dark smooth romantic | F minor | organ | Skippy organ chords: minor 9s, a half-diminished ii and dominant 9s.
main: i9 iiø7 bIIImaj9 iv9 v7 bVImaj9 bVII9
colour: IV9 V7#9 i11 bIImaj7 iv11

@ R&B | r&b | dark romantic smooth | F minor | neo | Moody minor 9s, a sus dominant and a #9 that pulls home.
main: i9 iiø7 bIIImaj7 iv9 V7#9 bVImaj9 bVII9sus4
colour: i11 IV9 bIImaj7 V7b9 bVImaj7#11

@ Neo-Soul | neo-soul | smooth romantic warm | Eb major | neo | Major 9s, minor 11s, 13ths and an altered dominant, voiced rootless over the bass.
main: Imaj9 ii11 iii7 IVmaj9 V13 vi9 VII7alt
colour: #i°7 VI7#9 iv9 IV/V III7b9

@ Gospel | gospel | uplifting happy warm | Ab major | gospel | 6/9 tonic, 13th dominants, a passing diminished and the slash chords that walk the bass.
main: I6/9 ii9 iii7 IVmaj9 V13 vi9 VII7#9
colour: #iv°7 I/3 IV/V iv6 III7#9

@ Pop | pop | happy uplifting | C major | pop | The I-V-vi-IV family with add9 shine, a sus and the borrowed bVII.
main: Iadd9 ii7 iii7 IVadd9 V vi7 bVII
colour: Vsus4 Isus2 I/3 iv II

@ Sunny Pop | pop | happy uplifting | G major | pop | Feel-good major chords with secondary dominants that push forward.
main: Imaj7 ii7 iii7 IVadd9 V7 vi7 II
colour: I/3 IV/V Vsus4 VI7 III7

@ Pop Ballad | ballad | romantic sad uplifting | Eb major | piano | Piano ballad chords with the walking slash bass under them.
main: Iadd9 ii7 iii7 IVmaj7 V vi7 V/7
colour: I/3 I/5 iv III7 Vsus4

@ Sad Piano | ballad | sad nostalgic | A minor | piano | Minor-key piano: a half-diminished ii, the warm bIII and bVI, a sus on the tonic.
main: i iiø7 bIIImaj7 iv7 v7 bVImaj7 bVII
colour: iv6 i/b3 V7 bVIadd9 isus2

@ Rock | rock | uplifting dark | E major | rock | Big triads with the borrowed bIII, bVI and bVII; power chords on the black keys.
main: I bIII IV V vi bVI bVII
colour: I5 IV5 bVII5 Vsus4 Isus2
rich: Iadd9 bIII5 IVadd9 Vsus4 vi7 bVIadd9 bVIIadd9

@ Indie | indie | dreamy nostalgic | D major | guitar | Major 7ths and add9s that ring open, with a borrowed bVIImaj7.
main: Imaj7 ii9 iii7 IVmaj7 Vadd9 vi7 bVIImaj7
colour: Isus2 IVadd9 II iv Vsus4

@ Dream Pop | indie | dreamy nostalgic | Db major | lush | Lydian shimmer: the major II and a floating sus.
main: Imaj9 IIadd9 iii7 IVmaj9 Vsus2 vi9 VIIsus4
colour: Imaj7#11 IV/1 bVIImaj7 vi11 Isus2

@ Trap Dark | trap | dark tense | C minor | trap | Minor triads, the Phrygian bII and harmonic-minor menace.
main: i bII bIII iv v bVI bVII
colour: V7b9 vii°7 imaj7 bIImaj7 ivadd9

@ Drill | drill | dark tense | F# minor | trap | Harmonic minor: diminished ii and vii, the major V that bites.
main: i ii° bIII iv V bVI vii°7
colour: bII imaj7 iv6 bVImaj7 V7b9

@ Lo-fi | lo-fi | nostalgic dreamy sad | F major | keys | Minor 9s, maj7#11 and a ii-V-I that never quite lands.
main: Imaj9 ii9 iii7 IVmaj7#11 V9 vi9 III7b9
colour: II9 iv9 Imaj7#11 bVIImaj7 VI7#9

@ Jazz | jazz | smooth warm | Bb major | jazz | Drop-2 piano chords for ii-V-I, a tritone substitute and a passing diminished.
main: Imaj9 ii9 iii7 IVmaj7 V13 vi7 viiø7
colour: bII7 VI7b9 II7 #i°7 V7alt

@ Bossa Romance | latin | romantic warm | D major | jazz | Soft major 7ths and 9ths with a b9 that leans into the ii.
main: Imaj7 ii9 iii7 IVmaj9 V9 vi7 VI7b9
colour: #i°7 iv6 II9 bVII9 V7alt

@ Afrobeats | afrobeats | happy romantic | A major | piano | Warm major 7ths and minor 9s for a rolling guitar-and-keys groove.
main: Imaj7 ii9 iii7 IVmaj9 V7sus4 vi9 bVIIadd9
colour: Isus2 IV/V III7 vi11 II7

@ Amapiano | amapiano | smooth dreamy warm | G dorian | lush | Jazzy minor 9s and 6/9s over the log drum, Dorian with a borrowed iv.
main: i9 ii7 bIIImaj9 iv9 v9 bVI6/9 bVIImaj9
colour: IV9 i11 bVImaj7 v11 bIII6/9

@ EDM Anthem | edm | uplifting euphoric | F minor | anthem | Big minor-key festival chords and the harmonic V for the lift.
main: i bIII iv v bVI bVII V
colour: isus2 bVIadd9 bVIIsus4 ivadd9 bIIIadd9

@ Uplifting Trance | edm | uplifting euphoric | A minor | anthem | Breakdown chords that climb: bVI, bVII and the Dorian IV.
main: i bIII iv v bVI bVII IV
colour: isus2 bVIadd9 bVIIsus4 V bIIIadd9

@ Future Bass | future bass | uplifting dreamy happy | Eb major | lush | Wide major 9s and a sus dominant for supersaw swells.
main: Imaj9 ii9 iii7 IVmaj9 V7sus4 vi9 bVIImaj9
colour: IVmaj7#11 III7 iv9 I/3 vi11

@ Cinematic | cinematic | uplifting dark | D minor | strings | Epic minor: bVI, bIII and bVII, the harmonic V and a Picardy major tonic.
main: i bIII iv V bVI bVII I
colour: bII isus2 bVI/1 III iv6

@ Suspense | cinematic | tense dark | D harmonic minor | strings | Harmonic minor tension: diminished ii and vii, the augmented bIII.
main: i ii° bIII+ iv V bVI vii°7
colour: bII imaj7 iv6 V7b9 #iv°7

@ Country | country | happy nostalgic | G major | guitar | Open triads, the borrowed bVII and the secondary dominants of the front porch.
main: I ii iii IV V vi bVII
colour: II7 I7 V7 IVadd9 I/3

@ Funk | funk | happy smooth | E dorian | funk | Dorian minor 9s and dominant 9s, stabbed high on the 16ths.
main: i9 ii7 bIIImaj7 IV9 v9 viø7 bVII9
colour: I7#9 i11 IV13 bVI9 V7#9

@ Synthwave | synthwave | nostalgic dark dreamy | A minor | anthem | 80s night-drive chords: add9 triads, major 7ths and the Dorian IV.
main: iadd9 bIIImaj7 ivadd9 v7 bVImaj7 bVIIadd9 IV
colour: bVImaj9 V bVIIsus4 i/5 bIIIadd9

@ Ambient | ambient | dreamy uplifting | D major | quartal | Lydian space: maj7#11, sus2 and quartal voicings that never resolve.
main: Iadd9 ii9 iii7 IVmaj7#11 Vsus2 vi9 II
colour: Imaj7#11 Isus2 IVadd9/1 bVIImaj7 vi11

@ Phrygian Night | techno | dark tense hypnotic | E phrygian | stab | Phrygian minor 7 stabs with the dark bII on top.
main: i7 bIImaj7 bIII7 iv7 v° bVImaj7 bvii7
colour: bII i11 iv9 bVImaj7#11 V7b9

@ City Pop | city pop | nostalgic romantic | E major | keys | Glossy major 9s, a sus dominant and the III7 that turns to vi.
main: Imaj9 ii9 iii7 IVmaj9 V9sus4 vi9 III7
colour: v7 I7 IV/V bVIImaj7 VI7#9
)SETS";

}  // namespace plenvor::lindell::library
