# Plug-in rows whose processor is built: each gets a bundle plenvor-<id>.clap.
# A row joins this list when its processor lands in the engine.
set(PLENVOR_BUNDLE_ROWS
  gate
  compressor
  deesser
  multiband
  saturator
  amp
  limiter
  fet
  opto
  buscomp
  clipper
  delay
  reverb
  phaser
  flanger
  tremolo
  synth
  drums
  eq
  tune
  vocoder
)
