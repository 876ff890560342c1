/*
 * Carries a scoring report between its struct and a JSON object. The two functions mirror each
 * other key by key, and a rig calls them for its optional "report" record. Nothing is computed or
 * range-checked here, so the numbers stay as the text gave them.
 */
#include "tovrin/report.h"

#include "tovrin/fields.h"

namespace plenvor::tovrin {
using json::Value;


// Writes every member, even those still at their defaults, so reading the result back finds each
// required key. A new member needs a line here and one in report_from_json, or it is lost when the
// rig is saved.
Value report_json(const Report& r) {
  Value o = Value::object();
  o["score"] = r.score;
  o["confidence"] = r.confidence;
  o["target_env"] = fields::float_list(r.target_env);
  o["result_env"] = fields::float_list(r.result_env);
  o["env_err_db"] = r.env_err_db;
  o["dyn_err_db"] = r.dyn_err_db;
  o["density_err_db"] = r.density_err_db;
  o["eq_only_loss"] = r.eq_only_loss;
  o["loss"] = r.loss;
  o["isolation"] = r.isolation;
  o["fitted_with"] = r.fitted_with;
  o["limits"] = r.limits;
  o["used_seconds"] = r.used_seconds;
  o["source"] = r.source;
  o["fit_seconds"] = r.fit_seconds;
  o["engine"] = r.engine;
  o["learn"] = r.learn;
  o["score_parametric"] = r.score_parametric;
  o["scored"] = r.scored;
  o["closeness"] = r.closeness;
  o["score_learned"] = r.score_learned;
  o["learn_steps"] = r.learn_steps;
  o["learn_seconds"] = r.learn_seconds;
  o["learn_mode"] = r.learn_mode;
  o["heldout_parametric"] = r.heldout_parametric;
  o["heldout_learned"] = r.heldout_learned;
  o["squash_db"] = r.squash_db;
  return o;
}

Result<Report> report_from_json(const Value& value) {
  // Unlike Learned and Arch, a report has no array form.
  if (!value.is_object()) return fields::wrong_type(value, "struct Report");
  Report r;
  Error failed;
  fields::Reader in{value, &failed};
  // The flag says whether the key is required. A later key should be read with false, since true
  // would refuse reports written without it, and with them the whole rig.
  in.number("score", true, r.score);
  in.number("confidence", true, r.confidence);
  // The two envelopes are read independently and their lengths are not compared, so code that
  // pairs them must check the sizes itself.
  in.field("target_env", false, r.target_env, fields::floats);
  in.field("result_env", false, r.result_env, fields::floats);
  in.number("env_err_db", true, r.env_err_db);
  in.number("dyn_err_db", true, r.dyn_err_db);
  in.number("density_err_db", true, r.density_err_db);
  in.number("eq_only_loss", true, r.eq_only_loss);
  in.number("loss", true, r.loss);
  in.text("isolation", true, r.isolation);
  in.text("fitted_with", true, r.fitted_with);
  in.field("limits", false, r.limits, fields::texts);
  in.number("used_seconds", true, r.used_seconds);
  in.text("source", true, r.source);
  in.number("fit_seconds", true, r.fit_seconds);
  in.text("engine", false, r.engine);
  in.text("learn", false, r.learn);
  in.number("score_parametric", false, r.score_parametric);
  // The default here is true, so a report without this key counts as scored.
  in.field("scored", false, r.scored, fields::flag);
  in.text("closeness", false, r.closeness);
  in.number("score_learned", false, r.score_learned);
  // The lambda supplies the upper limit, which the two-argument reader call has no room for.
  in.field("learn_steps", false, r.learn_steps,
           [](const Value& v, std::string_view key) { return fields::whole(v, key, UINT64_MAX); });
  in.number("learn_seconds", false, r.learn_seconds);
  in.text("learn_mode", false, r.learn_mode);
  in.number("heldout_parametric", false, r.heldout_parametric);
  in.number("heldout_learned", false, r.heldout_learned);
  in.number("squash_db", false, r.squash_db);
  if (!failed.message.empty()) return failed;
  return r;
}

}  // namespace plenvor::tovrin
