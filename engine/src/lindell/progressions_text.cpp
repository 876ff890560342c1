// The progressions' text, compiled in and parsed once by `progressions()`.
#include "lindell/library.h"

namespace plenvor::lindell::library {

// Holds the built-in progressions as one raw string literal, so quotation marks, sharps and the °
// and ø chord signs need no escaping. The genre of a progression comes from its second field, not
// from the "# ---- genre" line above it. Lengths add up across a line: "ii9:2 V13:2 Imaj9 iii7:2
// VI7b9:2 ii9:2 V13:2" makes 2+2+4+2+2+2+2 = 16 beats, or four bars. `suggest()` also draws its
// genre statistics from these lines, counting root moves and the step from the last chord back to
// the first, so adding, removing or reordering chords shifts the suggestions for that genre.
const std::string_view PROGRESSIONS_TEXT = R"PROGS(# Progressions of the chord instrument, one a line, written in Roman numerals so that each plays
# in any key:
#   name | genre | moods | key | rhythm | chords | about
# Chords are separated by spaces; "numeral:beats" gives a chord's length (a chord without one lasts
# a bar of 4 beats). Rhythms are the slugs or labels of the rhythm patterns.
# Lines are trimmed; empty lines and lines starting with "#" are skipped. "# ---- genre" lines group
# the progressions by genre.

# ---- house
Deep Stab Loop | house | dark hypnotic | A dorian | stab | i9 iv9 i9 iv9 | Two minor 9 stabs trading places: the deep house engine.
Dorian Lift | house | dreamy hypnotic | D dorian | push | i9 IV9 i9 IV9 | The minor tonic and the bright major IV of Dorian rocking back and forth.
Warehouse Walk | house | dark hypnotic | F minor | stab | i7 bVII7 bVImaj7 v7 | A minor seventh walking down the scale one stab at a time.
Late Night Drift | house | dreamy smooth | C minor | whole | i9:8 bVImaj9:8 | Two long chords that float over the kick until the sun comes up.
Piano House Anthem | house | euphoric happy uplifting | Bb major | offbeat | vi IV I V | Big major piano chords hammered on the offbeat for the hands-up moment.
Chicago Organ | house | hypnotic warm | G minor | offbeat | i7 iv7 i7 bVII7 | Organ sevenths looping like an old drum machine pattern.
Soulful House | house | warm uplifting smooth | Eb major | gospel | ii9 V13 Imaj9 vi9 | Gospel-tinged ninths under a soaring vocal.
Rave Piano | house | euphoric uplifting | F# minor | eighths | i bVII bVI bVII | The hammering minor piano riff of an early rave.
Nine to Eleven | house | dark hypnotic | E minor | stab | i9 i11 iv9 iv11 | Minor ninths opening into elevenths on the same two roots.
# ---- garage
Two-Step Shuffle | garage | smooth romantic | F minor | garage | i9 bVImaj9 iv9 v7 | Minor ninths skipping over a shuffled two-step beat.
Organ Garage | garage | dark hypnotic | G minor | garage | i7 iv9 bVII9 bIIImaj7 | Organ stabs climbing a ladder of fourths.
Speed Garage Bounce | garage | dark tense | D minor | push | i7 bVImaj7 bVII v7 | A bouncing minor loop that pushes on every offbeat.
Late Bus Home | garage | sad nostalgic | C minor | whole | iv9 v7 bIIImaj7 bVImaj7 | Tired, tender ninths for the ride home after the club.
Sweet Vocal Garage | garage | romantic smooth happy | Ab major | garage | Imaj9 iii7 vi9 V7sus4 | Bright major ninths under a sweet two-step vocal.
# ---- r&b
Moody R&B | r&b | dark romantic | F minor | whole | i9 iv9 bVImaj9 V7#9 | Minor ninths that turn on a sharp-nine dominant.
Slow Jam | r&b | romantic smooth warm | Db major | whole | Imaj9 vi9 ii9 V9sus4 | A slow-dance turnaround in lush ninths.
Velvet ii-V | r&b | smooth romantic | Bb major | neo | ii9:2 V13:2 Imaj9 iii7:2 VI7b9:2 ii9:2 V13:2 | Soft ii-V moves with a flat-nine VI steering back to the ii.
Nineties R&B | r&b | romantic nostalgic | E minor | whole | i9 bIIImaj7 iv9 bVII9 | Minor ninths with the glide of a late-night radio ballad.
After Hours | r&b | dark smooth | C# minor | lazy | i9 iv9 bVImaj7 V7b9 | Late minor ninths that fall back onto a flat-nine dominant.
Bedroom Soul | r&b | warm romantic dreamy | A major | whole | Imaj7 iii7 IVmaj9 iv6 | A warm major seventh that dims to a borrowed minor iv.
# ---- neo-soul
Neo-Soul Turnaround | neo-soul | smooth warm | Eb major | neo | Imaj9 VI7#9 ii9 V13 | The tonic turned around through a sharp-nine VI.
Sunday Neo | neo-soul | warm dreamy | F major | whole | IVmaj9 iii7 ii9 Imaj9 | A lazy stepwise fall from the IV down to the tonic.
Passing Diminished | neo-soul | smooth romantic | D major | neo | Imaj9:2 #i°7:2 ii9:2 #ii°7:2 iii7 VI7b9:2 ii9:2 | Diminished sevenths walking the bass up by half steps between the diatonic chords.
Minor Neo Groove | neo-soul | dark smooth | G minor | neo | i9 iv9 bVII13 bIIImaj9 | Minor ninths moving by fourths to the relative major.
Slash Soul | neo-soul | warm romantic | Ab major | gospel | Imaj9:2 ii7/5:2 I/3:2 IVmaj9:2 V/4:2 iii7:2 vi9:2 V9sus4:2 | Slash chords that keep the bass moving while the upper voices hold still.
Backdoor Neo | neo-soul | smooth warm | C major | neo | ii9 iv9 bVII13 Imaj9 | The minor iv and the flat-seven dominant sneaking home through the back door.
Neo ii-V Glide | neo-soul | smooth warm romantic | Eb major | neo | ii9:2 V13:2 Imaj9 ii9:2 V13:2 Imaj9:2 #i°7:2 | ii-V-I in ninths and thirteenths, with a passing diminished walking the bass back up to the ii.
# ---- gospel
Gospel One-Four-Five | gospel | uplifting happy | Ab major | church | I6/9 IVmaj9 I/5 V13 | Tonic, subdominant and dominant, dressed up for Sunday morning.
Seven-Three-Six | gospel | uplifting | Ab major | half | viiø7:2 III7#9:2 vi9:2 II9:2 ii9 V13 | The classic run of secondary dominants down the circle.
Church Turnaround | gospel | uplifting warm | Db major | gospel | I I7/3 IV #iv°7 I/5 VI7 ii7 V7 | The church turnaround, with a passing diminished on the way back to the tonic.
Shout Changes | gospel | euphoric happy | Bb major | quarters | I I7 IV #iv°7 I/5 V7 I V7 | Fast shout changes for the praise break.
Minor Gospel | gospel | dramatic warm | C minor | gospel | i9 iv9 bVII9 bIIImaj9 bVImaj7 iiø7 V7b9 i9 | A minor cycle of fourths that ends on a flat-nine dominant.
Amen Plagal | gospel | warm uplifting | F major | church | I IV/1 I IV/1 IV iv6 I I | The amen cadence, IV to I, with a minor iv for the last word.
Sunday Walk-Up | gospel | uplifting happy | Eb major | half | I ii7 I/3 IV #iv°7 I/5 V7sus4 V7 | A bass line that climbs step by step from the tonic to the dominant.
# ---- pop
Axis of Pop | pop | happy uplifting | C major | whole | I V vi IV | The four chords behind a thousand hits.
Sensitive Pop | pop | sad romantic | C major | whole | vi IV I V | The same four chords started on the minor vi.
Doo-Wop | pop | nostalgic happy romantic | C major | church | I vi IV V | The fifties slow-dance loop under a falsetto.
Canon | pop | uplifting romantic | D major | half | I V vi iii IV I IV V | The stately descending bass line that never goes out of style.
Pop Punk Drive | pop | uplifting happy | E major | eighths | I:2 V:2 vi:2 IV:2 | The four chords at double speed under driving eighths.
Sus Lift | pop | uplifting dreamy | G major | pulse | Isus2 I Vsus4 V vi7 IVadd9 IVsus2 IV | Suspended chords that settle one by one into a lift.
Borrowed Four | pop | nostalgic sad | C major | whole | I IV iv I | The minor iv borrowed from the parallel minor: the sound of a tear.
Royal Road | pop | romantic uplifting dramatic | D major | anthem | IVmaj7 V7 iii7 vi | The bright-yet-bittersweet climb behind countless pop choruses.
Chorus Lift | pop | uplifting euphoric | A major | anthem | IV V vi I IV V I I | A pre-chorus climb that bursts onto the tonic.
Minor Pop | pop | sad dramatic | A minor | whole | i bVI bIII bVII | The four chords of pop turned to the minor.
Anthem Pulse | pop | euphoric uplifting | F major | pulse | IV I V vi | A steady pulse under a chorus that keeps climbing.
# ---- ballad
Piano Ballad | ballad | romantic | Eb major | whole | I V/7 vi I/5 IV I/3 ii7 V | The bass walks down under the tonic, then home.
Heartbreak | ballad | sad romantic | E minor | whole | i iv bVII bIII bVI iiø7 V7 i | A minor circle of fourths that falls into the harmonic dominant.
Hopeful Ballad | ballad | uplifting romantic | G major | church | IV V iii vi ii V I I | The climb from the IV to the tonic that a hopeful chorus rides.
Sad Minor Line | ballad | sad | D minor | whole | i v iv i bVI bIII iv V | A minor melody harmonised in falling steps.
Wedding Song | ballad | romantic happy warm | Bb major | church | I V/7 vi iii/5 IV I/3 ii7 V7 | A slow descending bass for the walk down the aisle.
Minor Plagal | ballad | sad nostalgic | F major | whole | IV iv I vi IV iv I I | The major IV dimming to the minor iv before every return home.
Line Cliché | ballad | sad dramatic | A minor | whole | i i/7 i/b7 i/6 | A line falling by half steps inside a held minor chord.
# ---- rock
Mixolydian Rock | rock | happy uplifting | D mixolydian | eighths | I bVII IV I | The flat-seven swagger of a classic rock riff.
Power Ballad | rock | dramatic romantic uplifting | G major | whole | vi IV I V vi IV V V | A slow-burning chorus that builds to the guitar solo.
Aeolian Rock | rock | dark dramatic | E minor | eighths | i bVI bVII i | The minor climb through the flat six and the flat seven.
Stadium Climb | rock | euphoric uplifting | A major | anthem | IV V vi IV:2 V:2 I:8 | Chords that climb step by step to a stadium-sized tonic.
Twelve-Bar Blues | rock | happy | A major | quarters | I7 I7 I7 I7 IV7 IV7 I7 I7 V7 IV7 I7 V7 | The twelve bars that started it all.
Garage Riff | rock | happy tense | E major | quarters | I5 bIII5 IV5 I5 | Power chords on the blue notes of a three-chord riff.
Major Third Drop | rock | dramatic uplifting | C major | whole | I bVI bVII I | The tonic dropping a major third to the flat six and climbing back.
# ---- indie
Indie Maj7 | indie | dreamy nostalgic | D major | whole | Imaj7 IVmaj7 Imaj7 IVmaj7 | Two major sevenths ringing open on a clean guitar.
Lydian Float | indie | dreamy | F lydian | whole | I II I II | The raised fourth floats a major II over the tonic.
Bedroom Indie | indie | nostalgic sad | A major | lazy | Imaj7 iii7 vi7 IVmaj7 | Hushed sevenths recorded late at night.
Indie Anthem | indie | uplifting euphoric | G major | anthem | IV I V vi | A shout-along chorus for the last song of the set.
Sus Shimmer | indie | dreamy | E major | whole | Isus2 IVadd9 vi7 Vsus4 | Suspended chords shimmering through a wash of delay.
# ---- trap
Phrygian Trap | trap | dark tense | C minor | whole | i bII bIII bII | The half step above the tonic, dark and cold.
Trap Lament | trap | sad dark | D minor | whole | i bVI iv v | A slow minor lament under rolling hi-hats.
Harmonic Menace | trap | tense dark | G harmonic minor | whole | i bVI iv V | The raised seventh of harmonic minor turns the dominant into a threat.
Cold Bells | trap | dark hypnotic | F minor | whole | i bVI i bVII | Bell-like minor chords ringing over an empty 808.
Melodic Trap | trap | sad romantic | A minor | whole | bVImaj7 bVII i v | A melodic minor loop for sung hooks.
Diminished Creep | trap | tense dark | E minor | whole | i vii°7 i ii° | A diminished seventh creeping in under the minor tonic.
# ---- drill
Drill Shadows | drill | dark tense | F# minor | whole | i bVI iv V | Minor chords in the shadows with a harmonic-minor bite at the end.
Sliding Drill | drill | dark tense | C# minor | whole | i bII i bVI | Sliding between the tonic and the half step above it.
Drill Strings | drill | dark dramatic | G minor | quarters | i bIII iv V | Staccato string chords over a sliding bass.
Night Drill | drill | dark hypnotic | B minor | whole | i:8 v bVI | A long minor tonic and two chords that never leave the dark.
Eerie Drill | drill | tense dark | E minor | whole | i ii° bII i | An eerie half step and a diminished chord circling the tonic.
# ---- lo-fi
Lo-fi ii-V-I | lo-fi | nostalgic smooth | F major | lazy | ii9 V9 Imaj9 Imaj9 | The jazz ii-V-I, slowed down and played behind the beat.
Lazy Sunday | lo-fi | warm dreamy | Bb major | lazy | Imaj7 vi9 IVmaj7 V9sus4 | Sevenths and a soft sus for a slow morning.
Rainy Window | lo-fi | sad nostalgic | D minor | lazy | i9 iv9 bVImaj7 V7b9 | Minor ninths like rain on the glass, with a flat-nine sigh at the end.
Tape Memory | lo-fi | nostalgic warm | Eb major | whole | Imaj9 III7b9 vi9 V9 | A warm major ninth that wobbles through a secondary dominant like an old tape.
Study Loop | lo-fi | smooth dreamy | C major | whole | ii9 V13 iii7 vi9 | A quiet loop of ninths for long evenings of reading.
Minor Lo-fi | lo-fi | sad dreamy | A minor | whole | i9 iv9 bVImaj7 v7 | Soft minor ninths and a minor five that never pushes home.
# ---- jazz
Major ii-V-I | jazz | smooth warm | Bb major | comp | ii7 V7 Imaj7 Imaj7 | The cadence at the heart of jazz harmony.
Minor ii-V-i | jazz | dark smooth | C minor | comp | iiø7 V7b9 i6 i6 | The half-diminished ii and flat-nine V resolving to a minor sixth.
Turnaround | jazz | smooth happy | F major | comp | Imaj7 VI7 ii7 V7 | I-vi-ii-V with a dominant VI pulling toward the ii.
Rhythm Bridge | jazz | happy | Bb major | comp | III7 III7 VI7 VI7 II7 II7 V7 V7 | Dominant sevenths around the circle, two bars each.
Tritone Sub | jazz | smooth tense | C major | comp | iii7:2 bIII7:2 ii7:2 bII7:2 Imaj7:8 | Each dominant replaced by the one a tritone away, so the roots slide down by half steps.
Falling Leaves Cycle | jazz | sad nostalgic | G minor | comp | iv7 bVII7 bIIImaj7 bVImaj7 iiø7 V7b9 i i | The falling cycle of fourths through the relative major and back to the minor tonic.
Ragtime Circle | jazz | happy nostalgic | C major | half | III7 VI7 II7 V7 I:4 | Secondary dominants falling around the circle of fifths to home.
Backdoor ii-V | jazz | smooth warm | Eb major | comp | iv7 bVII7 Imaj7 Imaj7 | The minor iv and the flat-seven dominant slipping in the back door to the tonic.
Modal Vamp | jazz | hypnotic smooth | D dorian | comp | i11:8 IV9:8 | Two Dorian chords vamped for as long as the solo lasts.
Circle of Fifths | jazz | warm nostalgic | C major | half | Imaj7 IVmaj7 viiø7 iii7 vi7 ii7 V7 Imaj7 | Every diatonic seventh chord, each a fifth below the last.
# ---- latin
Bossa Romance | latin | romantic warm | D major | bossa | Imaj7 VI7b9 ii9 V9 | Soft sevenths over a bossa guitar, leaning through a flat-nine VI.
Minor Bossa | latin | sad smooth | A minor | bossa | i6 iv9 iiø7 V7b9 | A minor-sixth bossa with a half-diminished turn back home.
Bolero | latin | romantic dramatic | E minor | bossa | i iv V7 i | The slow minor sway of a bolero.
# ---- afrobeats
Afro Love | afrobeats | romantic happy | A major | afro | Imaj7 vi9 IVmaj9 V7sus4 | Warm major sevenths rolling on the 3-3-2 bounce.
Lagos Night | afrobeats | smooth dreamy | F# minor | afro | i9 bVImaj7 bVII9 i9 | Smooth minor ninths for a late night out.
Highlife Bounce | afrobeats | happy uplifting | C major | afro | I IV I V | Bright guitar-style major chords in the highlife way.
Afro Swing | afrobeats | happy smooth | G major | afro | vi7 ii7 V7 Imaj7 | A swinging ii-V that lands softly on the tonic.
Sunset Afro | afrobeats | warm romantic | Eb major | afro | Imaj9 IVmaj9 vi9 V9sus4 | Golden major ninths for the end of the day.
# ---- amapiano
Log Drum Keys | amapiano | smooth hypnotic | G dorian | piano | i9 bIIImaj9 IV9 v9 | Dorian ninths dancing around the log drum.
Private School | amapiano | smooth warm dreamy | C major | piano | IVmaj9 iii7 ii9 Imaj9 | Soft jazzy major ninths for the smooth side of the log drum.
Jazzy Piano | amapiano | smooth warm | F major | piano | ii9 V13 Imaj9 VI7b9 | A jazz turnaround played as a rolling piano groove.
Deep Amapiano | amapiano | dark hypnotic | A minor | piano | i9:8 iv9:8 | Two minor ninths trading places for as long as the groove needs.
Sunday Amapiano | amapiano | warm happy | D major | piano | Imaj7 IVmaj7 iii7 vi7 | Relaxed major sevenths for a Sunday gathering.
# ---- edm
Festival Anthem | edm | euphoric uplifting | F minor | anthem | bVI bVII i v | The minor festival climb that saves the tonic for the drop.
Drop Lift | edm | euphoric tense | C minor | pulse | iv bVI bVII V | A build that lifts on the harmonic-minor dominant right before the drop.
Big Room Major | edm | euphoric happy | G major | whole | IV V I vi | Big major chords for the main-stage drop.
Trance Gate | edm | hypnotic euphoric | A minor | pulse | i:2 i:2 bVII:2 bVII:2 bVI:2 bVI:2 bVII:2 bVII:2 | Gated minor chords pulsing under a long lead.
Trance Breakdown | edm | uplifting euphoric | D minor | whole | i bVI bVII IV | A breakdown that climbs to the bright Dorian IV.
Pluck Bed | edm | happy dreamy | E major | pulse | Iadd9 vi7 IVadd9 V | Add9 chords for a bed of short plucks.
# ---- future bass
Future Bass Bloom | future bass | uplifting dreamy | Eb major | whole | IVmaj9 Imaj9 vi9 V9sus4 | Wide major ninths blooming out of the drop.
Supersaw Swell | future bass | euphoric uplifting | F major | whole | vi9 IVmaj9 Imaj9 V9sus4 | Swelling supersaw ninths that breathe with the sidechain.
Kawaii Changes | future bass | happy dreamy | C major | whole | IVmaj7 III7 vi9 I7 | Cute, bright changes with two secondary dominants.
Emotional Drop | future bass | sad euphoric | Bb major | whole | vi9 IVmaj9 Imaj9 V9sus4 | Bittersweet ninths that open up into the drop.
# ---- cinematic
Epic Rise | cinematic | dramatic uplifting | D minor | whole | i bVI bIII bVII | The minor loop behind every hero's climb.
Victory Cadence | cinematic | uplifting dramatic | C minor | whole | bVI bVII I:8 | The flat six and flat seven marching into a major tonic.
Andalusian Cadence | cinematic | dramatic sad | A minor | whole | i bVII bVI V | Four chords stepping down to the harmonic-minor dominant.
Neapolitan Doom | cinematic | dark dramatic tense | C minor | whole | i bII/4 V7 i bii bII V7b9 i | The Neapolitan chord, darkened to minor the second time round, on the way to a doomed cadence.
Picardy Ending | cinematic | dramatic uplifting | D minor | whole | i iv V I | A minor cadence that ends on a surprise major tonic.
Chromatic Mediant | cinematic | dramatic dreamy | C major | whole | I bVI I III I biii bVI I | Major and minor chords a third away from the tonic, sharing little with it: film-score wonder.
Suspense Pulse | cinematic | tense dark | D harmonic minor | pulse | i bVI ii° V7 | A pulsing minor figure that never settles.
Suspended Rise | cinematic | uplifting dramatic | Bb major | whole | Isus2 IVadd9 vi7 Vsus4:2 V:2 | Open suspended chords rising to a held dominant.
# ---- country
Country Three | country | happy | G major | twofour | I IV V I | Three chords and the truth, on the backbeat.
Back Porch | country | nostalgic warm | D major | twofour | I I7 IV IV I V7 I I | A lazy front-porch shuffle with the tonic turning into a dominant.
Country Heartache | country | sad nostalgic | A major | whole | I I/3 IV iv I/5 V7 I I | A walk-up to the IV that turns minor just before the chorus cries.
Nashville Lift | country | uplifting happy | E major | half | I IV vi V | A bright chorus in the Nashville style.
Honky-Tonk | country | happy | C major | twofour | I I II7 II7 V7 V7 I I | The two-step changes of a honky-tonk dance floor.
# ---- funk
One-Chord Funk | funk | happy hypnotic | E mixolydian | funk | I9:16 | One dominant ninth for sixteen beats, with everything in the groove.
Dorian Funk | funk | smooth happy | E dorian | funk | i9 i9 IV13 IV13 | A minor ninth and a bright thirteenth on the IV, stabbed on the sixteenths.
Dominant Vamp | funk | happy tense | A mixolydian | funk | I7 IV9 I7 IV9 | Two dominant chords trading blows, neither one resolving.
Disco Funk | funk | happy euphoric | F minor | eighths | i7:2 iv7:2 i7:2 iv7:2 bVImaj7 V7 | A disco minor groove with a harmonic-minor push at the end.
Slap Groove | funk | happy smooth | G dorian | funk | i7:2 ii7:2 bIIImaj7:2 ii7:2 i7:2 ii7:2 IV9 | Stepping minor sevenths under a slap bass line.
# ---- synthwave
Night Drive | synthwave | nostalgic dark | A minor | eighths | i bVII bVI bVII | Driving eighths down an empty highway at night.
Neon Sunset | synthwave | nostalgic dreamy | F minor | whole | bVImaj7 bVII iadd9 iadd9 | Soft major sevenths fading into a minor add9.
Retro Chase | synthwave | tense dramatic | E minor | pulse | i i bVI bVII | A pulsing minor chase through the neon streets.
Arcade Hero | synthwave | euphoric happy | C major | eighths | I bVI bVII I | The flat six and flat seven cadence of a victorious hero.
Outrun Dream | synthwave | dreamy nostalgic | D minor | whole | iadd9 bVImaj7 bIIImaj7 bVIIadd9 | Hazy add9 and major-seventh chords for the last drive of summer.
# ---- ambient
Lydian Drift | ambient | dreamy | D major | whole | Imaj7#11:8 II:8 | The raised fourth lifting the tonic into a floating major II.
Still Water | ambient | dreamy warm | C major | whole | Iadd9:8 IVmaj7:8 | Two quiet chords left to ring like still water.
Glacier | ambient | sad dreamy | B minor | whole | i9:8 bVImaj7#11:8 | Slow minor ninths drifting like ice.
Quartal Haze | ambient | hypnotic dreamy | E dorian | whole | i11:8 bIIImaj7:8 | Chords stacked in fourths hanging in the air.
Morning Light | ambient | uplifting warm | G major | whole | Isus2:8 IVadd9:8 vi7:8 Vsus4:8 | Open suspended chords slowly filling with light.
# ---- techno
Phrygian Night | techno | dark hypnotic tense | E phrygian | stab | i7 bIImaj7 i7 bIImaj7 | Phrygian minor 7 stabs with the dark bII on top.
Detroit Strings | techno | hypnotic dreamy | F minor | whole | i9 bIIImaj9 bVImaj9 v9 | Minor ninth strings held over a machine groove.
# ---- city pop
Golden Hour Changes | city pop | nostalgic romantic happy | E major | neo | IVmaj9 III7 vi9 ii9:2 V9sus4:2 | Glossy ninths and a III7 that turns to the vi.
Tokyo Night | city pop | romantic smooth | Db major | funk | ii9 V13 iii7 VI7#9 | Slick night-drive ninths with a sharp-nine VI.
)PROGS";

}  // namespace plenvor::lindell::library
