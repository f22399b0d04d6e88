# The tables of this folder and tukey_hsd.csv, from R's data sets (see README.md).
library(MASS)
pen <- read.csv("/usr/lib/R/site-library/palmerpenguins/extdata/penguins.csv")
sets <- list(
  iris = list(d = iris, g = "Species"),
  PlantGrowth = list(d = PlantGrowth, g = "group"),
  chickwts = list(d = chickwts, g = "feed"),
  InsectSprays = list(d = InsectSprays, g = "spray"),
  warpbreaks = list(d = warpbreaks[, c("tension", "breaks")], g = "tension"),
  ToothGrowth = list(d = ToothGrowth[, c("supp", "len")], g = "supp"),
  penguins = list(d = pen[, c("species", "bill_length_mm", "bill_depth_mm", "flipper_length_mm", "body_mass_g")], g = "species"),
  crabs = list(d = crabs[, c("sp", "FL", "RW", "CL", "CW", "BD")], g = "sp"),
  cats = list(d = cats, g = "Sex"),
  Cars93 = list(d = Cars93[, c("Type", "Price", "MPG.city", "Horsepower", "Rear.seat.room", "Luggage.room")], g = "Type"),
  airquality = list(d = airquality[, c("Month", "Ozone", "Solar.R", "Wind", "Temp")], g = "Month"),
  mtcars = list(d = data.frame(cyl = paste0("cyl", mtcars$cyl), mtcars[, c("mpg", "disp", "hp", "wt", "qsec")]), g = "cyl")
)
lines <- "data set,character,D,pairs that differ,pairs"
for (name in names(sets)) {
  d <- sets[[name]]$d; g <- sets[[name]]$g
  d <- d[, c(g, setdiff(names(d), g))]
  write.csv(d, paste0(name, ".csv"), row.names = FALSE, na = "")
  for (col in setdiff(names(d), g)) {
    if (!is.numeric(d[[col]])) next
    x <- d[!is.na(d[[col]]), ]
    grp <- factor(x[[g]])
    if (nlevels(grp) < 2) next
    fit <- aov(x[[col]] ~ grp)
    t <- TukeyHSD(fit, conf.level = 0.95)[[1]]
    differ <- sum(t[, "lwr"] > 0 | t[, "upr"] < 0)
    lines <- c(lines, sprintf("%s,%s,%.4f,%d,%d", name, col, 5 * differ / nrow(t), differ, nrow(t)))
  }
}
writeLines(lines, "tukey_hsd.csv")
